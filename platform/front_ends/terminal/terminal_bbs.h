// The bulletin-board world's terminals: SyncTERM (told apart by TERM or by
// its device attributes) and a door's caller, whatever terminal that is.
// Code page 437 whatever the locale, no control byte written, auto-wrap
// off, its keys from its own table, Ctrl-letters for the Alt-letters it
// cannot send; and, where SyncTERM says it can, the character generator's
// glyphs as a loadable font and the DAC's colours as its palette.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/front_ends/terminal/key_decoder.h"
#include "platform/front_ends/terminal/terminal_profile.h"
#include "platform/pc/text_frame.h"

namespace platform::terminal {

// SyncTERM's ways on top of what the profile says so far.
void Make_Syncterm(TerminalProfile& profile);
// The profile of a door's caller: an ANSI-BBS terminal of code page 437,
// in colour when the drop file says the caller has ANSI (else bold and
// reverse alone).  No mouse, none of the extended modes.
TerminalProfile Door_Profile(bool ansi);

// CSI = 67;84;101;114;109;... c: CTerm's device attributes ("CTerm").
bool Is_Cterm_Attributes(const std::vector<int>& numbers);
// What CTerm says it can do, from its CSI < ... c answer.
struct CtermCapabilities {
    bool loadable_fonts = false, bright_backgrounds = false, palette = false;
};
CtermCapabilities Read_Cterm_Capabilities(const std::vector<int>& numbers);
inline constexpr std::string_view CtermCapabilitiesProbe = "\x1b[<c";

// Ctrl-X, Ctrl-D and Ctrl-E as Alt-X, Alt-D and Alt-E; other keys as they are.
InputEvent Alt_Stand_In(const InputEvent& key);
// The note that says so, to fit Columns.
std::string Alt_Note_To_Fit(int columns);

// The size query where the device does not know the size: the cursor to
// the far corner, then its position asked.
inline constexpr std::string_view SizeQuery = "\x1b[999;999H\x1b[6n";

// The terminal's palette index (ANSI order) of attribute colour 0..15
// (VGA order: blue is 1, red 4).
int Ansi_Index(std::uint8_t attribute_colour);
// OSC 4 for every palette entry whose colour differs from Sent (all when
// nothing was sent), Sent updated; Colours by attribute colour.
std::string Palette_Sequences(const std::array<Rgb, 16>& colours, std::optional<std::array<Rgb, 16>>& sent);
inline constexpr std::string_view PaletteReset = "\x1b]104\x1b\\";

// The loadable font: 256 glyphs of 8x16 (Glyphs: 16 bytes each, 4096),
// loaded into FontSlot and selected.
inline constexpr int FontSlot = 43;
std::string Font_Sequence(std::span<const std::uint8_t> glyphs);
inline constexpr std::string_view FontReset = "\x1b[0;0 D";
std::string Base64(std::span<const std::uint8_t> bytes);

}  // namespace platform::terminal
