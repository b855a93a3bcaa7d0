// What the user's terminal can show and how it wants to be spoken to,
// worked out from its environment alone: the colour depth, the cursor-shape
// dialect, and whether it can be used at all.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/front_ends/terminal/key_strings.h"
#include "platform/front_ends/terminal/terminal_charset.h"

namespace platform::terminal {

enum class ColourMode {
    Monochrome,  // NO_COLOR: bold and reverse video only
    Ansi16,      // the terminal's own 16 colours
    Palette256,  // the fixed 6x6x6 cube and the grey ramp
    TrueColour,  // 24-bit SGR colours
};

enum class CursorDialect {
    Decscusr,      // CSI Ps SP q
    LinuxConsole,  // CSI ? N c
};

struct TerminalProfile {
    ColourMode colours = ColourMode::Ansi16;
    CursorDialect cursor = CursorDialect::Decscusr;
    bool linux_console = false;
    // Erased cells take the current background colour (otherwise blanks in
    // a colour are written out).
    bool background_colour_erase = true;
    // The modes beyond a VT100's: cursor shapes, synchronized output,
    // metaSendsEscape, the keyboard protocol's probe, window resizing.
    bool extended_modes = true;
    // Mouse reports are asked for.
    bool mouse = true;
    // xterm's metaSendsEscape (mode 1036) is known to the terminal: saved,
    // set and restored (others may complain of a mode they do not know).
    // Known from XTERM_VERSION here, or later from the terminal's answer.
    bool meta_sends_escape = false;
    // An xterm outside tmux or GNU screen sends Alt-letters as 8-bit
    // characters unless the user has set its metaSendsEscape: the user is
    // told so once.
    bool alt_keys_note = false;
    // Inside GNU screen, which takes a device control string as its own and
    // swallows what follows it.
    bool inside_gnu_screen = false;
    // A VTE terminal (GNOME Terminal, lxterminal ...), whose F10 opens its
    // own menu unless the user turns that off.
    bool vte = false;
    // The cursor style (DECSCUSR number) the terminal had at the start, as
    // it answered when asked; put back at the end.  Unknown: style 0, the
    // terminal's default.
    std::optional<int> cursor_style_before{};
    // The glyph bytes and the meaning of typed bytes.
    TerminalCharset charset{};
    // The locale names no codeset (C/POSIX): the terminal is asked whether
    // it speaks UTF-8, and Charset_If_Not_Utf8 is taken where it does not
    // (or does not answer).
    bool ask_charset = false;
    TerminalCharset charset_if_not_utf8{};
    // How saved files' names spell what is beyond ASCII: the locale's
    // codeset, as the screen's (and ASCII where the C/POSIX locale's
    // terminal does not speak UTF-8).  Whatever the terminal at the other
    // end of a door, the host's own locale.
    FileNameSpelling file_names{};

    // Auto-wrap is turned off while the program runs (CSI ?7l): the
    // terminal wraps (am) without holding the cursor at the last column
    // (no xenl), so writing the bottom-right cell would scroll the screen.
    bool wrap_off = false;
    // Every byte below 20h the terminal does not act on is drawn as a
    // glyph: no control byte (the restore's cancel) is written to it.
    bool draws_controls = false;
    // SyncTERM, known from TERM or its device attributes.
    bool syncterm = false;
    // The caller cannot type Alt with a letter: Ctrl-X, Ctrl-D and Ctrl-E
    // stand in for Alt-X, Alt-D and Alt-E, and a note says so at the start.
    bool alt_stand_ins = false;
    // Bright foregrounds through bold (SGR 1) with the 8 colours, bright
    // backgrounds through SGR 100-107.
    bool bright_by_bold = false;
    // The attribute colours are the terminal's palette entries 0..15, set
    // by OSC 4 from the DAC (so fades show); the character generator's
    // glyphs are sent as a loadable font.  Where the terminal says it can.
    bool palette_by_osc = false;
    bool loadable_font = false;
    // The terminal's own key strings (terminfo's, or SyncTERM's table).
    KeyStrings key_strings{};
};

// Environment look-up: the value of a variable, or nothing when unset.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment Process_Environment();

// What the terminfo entry for a terminal type says, where one is installed.
struct TerminfoEntry {
    int colours = 0;  // 0: the entry knows no colours
    bool background_colour_erase = false;
    AlternateCharset acs{};
    bool auto_margins = false, holds_at_margin = false;       // am, xenl
    std::vector<std::pair<std::string, std::string>> keys{};  // kcuu1, kend ... as given
};
std::optional<TerminfoEntry> Terminfo_Entry(const std::string& term);
using TerminfoLookup = std::function<std::optional<TerminfoEntry>(const std::string& term)>;

// The profile for the environment given, or an error line when the terminal
// cannot show the screen (TERM unset, empty or dumb).  Entry_Of tells what
// the terminal type's terminfo entry says; without an entry the type's name
// decides.  An entry that knows no colours is a terminal of text alone:
// bold and reverse as with NO_COLOR, and none of the extended modes.
// Inside GNU screen (STY set) no mouse reports are asked for: screen then
// holds a lone Esc back until the next key.  The character set is the
// locale's (Codeset_Of: an installed locale's codeset).
std::optional<TerminalProfile> Detect_Profile(
    const Environment& env, std::string& error, const TerminfoLookup& entry_of = Terminfo_Entry,
    std::optional<std::string> (*codeset_of)(const std::string&) = Installed_Locale_Codeset);

// The locale the environment names for characters: LC_ALL, else
// LC_CTYPE, else LANG (the first set and not empty); empty for none.
std::string Locale_Name(const Environment& env);

}  // namespace platform::terminal
