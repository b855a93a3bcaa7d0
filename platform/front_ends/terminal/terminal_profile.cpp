// Terminal capabilities from TERM, COLORTERM, NO_COLOR and STY, with the
// colour count and background colour erase from TERM's terminfo entry
// where one is installed.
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

std::optional<TerminalProfile> Detect_Profile(const Environment& env, std::string& error, const TerminfoLookup& entry_of) {
    std::string term = env("TERM").value_or("");
    if (term.empty() || term == "dumb") {
        error = term.empty() ? "no terminal type (TERM is not set)" : "the terminal (TERM=dumb) cannot show the screen";
        return std::nullopt;
    }
    TerminalProfile profile;
    profile.linux_console = term == "linux" || term.rfind("linux-", 0) == 0;
    profile.cursor = profile.linux_console ? CursorDialect::LinuxConsole : CursorDialect::Decscusr;

    std::optional<TerminfoEntry> entry = entry_of ? entry_of(term) : std::nullopt;
    bool text_only = entry && entry->colours == 0;
    // GNU screen's own types erase in the default colours unless told
    // otherwise.
    profile.background_colour_erase = entry ? entry->background_colour_erase : term.rfind("screen", 0) != 0;
    profile.extended_modes = !text_only;
    auto sty = env("STY");
    profile.mouse = !text_only && !(sty && !sty->empty());

    auto no_color = env("NO_COLOR");
    std::string colorterm = env("COLORTERM").value_or("");
    if ((no_color && !no_color->empty()) || text_only) {
        profile.colours = ColourMode::Monochrome;
    } else if (colorterm == "truecolor" || colorterm == "24bit") {
        profile.colours = ColourMode::TrueColour;
    } else {
        int count = entry ? entry->colours : term.find("256col") != std::string::npos ? 256 : profile.linux_console ? 16 : 8;
        profile.colours = count >= 256 ? ColourMode::Palette256 : count >= 8 ? ColourMode::Ansi16 : ColourMode::Monochrome;
    }
    return profile;
}

}  // namespace platform::terminal
