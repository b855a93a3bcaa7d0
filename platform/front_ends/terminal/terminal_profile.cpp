// Terminal capabilities from TERM, COLORTERM and NO_COLOR, with the colour
// count from TERM's terminfo entry where one is installed.
#include "platform/front_ends/terminal/terminal_profile.h"

#include <cstdlib>

namespace platform::terminal {

Environment Process_Environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::optional<TerminalProfile> Detect_Profile(const Environment& env, std::string& error, const ColourLookup& colours_of) {
    std::string term = env("TERM").value_or("");
    if (term.empty() || term == "dumb") {
        error = term.empty() ? "no terminal type (TERM is not set)" : "the terminal (TERM=dumb) cannot show the screen";
        return std::nullopt;
    }
    TerminalProfile profile;
    profile.linux_console = term == "linux" || term.rfind("linux-", 0) == 0;
    profile.cursor = profile.linux_console ? CursorDialect::LinuxConsole : CursorDialect::Decscusr;

    auto no_color = env("NO_COLOR");
    std::string colorterm = env("COLORTERM").value_or("");
    if (no_color && !no_color->empty()) {
        profile.colours = ColourMode::Monochrome;
    } else if (colorterm == "truecolor" || colorterm == "24bit") {
        profile.colours = ColourMode::TrueColour;
    } else {
        std::optional<int> count = colours_of ? colours_of(term) : std::nullopt;
        if (!count) {
            if (term.find("256col") != std::string::npos) count = 256;
            else if (profile.linux_console) count = 16;
            else count = 8;
        }
        profile.colours = *count >= 256 ? ColourMode::Palette256 : *count >= 8 ? ColourMode::Ansi16 : ColourMode::Monochrome;
    }
    return profile;
}

}  // namespace platform::terminal
