// What the user's terminal can show and how it wants to be spoken to,
// worked out from its environment alone: the colour depth, the cursor-shape
// dialect, and whether it can be used at all.
#pragma once

#include <functional>
#include <optional>
#include <string>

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
};

// Environment look-up: the value of a variable, or nothing when unset.
using Environment = std::function<std::optional<std::string>(const char* name)>;
Environment Process_Environment();

// The colour count of the terminfo entry for Term, if one is installed.
std::optional<int> Terminfo_Colours(const std::string& term);
using ColourLookup = std::function<std::optional<int>(const std::string& term)>;

// The profile for the environment given, or an error line when the terminal
// cannot show the screen (TERM unset, empty or dumb).  Colours_Of gives the
// colour count of a terminal type; without an answer the type's name decides.
std::optional<TerminalProfile> Detect_Profile(const Environment& env, std::string& error,
                                              const ColourLookup& colours_of = Terminfo_Colours);

}  // namespace platform::terminal
