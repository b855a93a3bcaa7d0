// Terminal capabilities from TERM, COLORTERM, NO_COLOR and STY, with the
// colour count and background colour erase from TERM's terminfo entry
// where one is installed.
#include "platform/front_ends/terminal/terminal_profile.h"

#include <cstdlib>

#include "platform/front_ends/terminal/terminal_bbs.h"

namespace platform::terminal {

Environment Process_Environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::string Locale_Name(const Environment& env) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (auto value = env(name); value && !value->empty()) return *value;
    return "";
}

std::optional<TerminalProfile> Detect_Profile(const Environment& env, std::string& error,
                                              const TerminfoLookup& entry_of,
                                              std::optional<std::string> (*codeset_of)(const std::string&)) {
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
    // otherwise.  tmux erases in the current background whatever its entry
    // says (its entries leave bce out for the terminal outside it, which
    // tmux repaints itself): its own types, or TMUX set outside screen
    // (inside each other both variables are inherited, and which one is
    // nearer cannot be told).
    auto tmux = env("TMUX");
    auto sty = env("STY");
    bool in_screen = sty && !sty->empty();
    bool in_tmux = term.rfind("tmux", 0) == 0 || (tmux && !tmux->empty() && !in_screen);
    profile.background_colour_erase =
        in_tmux || (entry ? entry->background_colour_erase : term.rfind("screen", 0) != 0);
    profile.extended_modes = !text_only;
    profile.mouse = !text_only && !in_screen;
    profile.inside_gnu_screen = in_screen;

    // metaSendsEscape is xterm's own: xterm itself says so in XTERM_VERSION
    // (inherited inside tmux and GNU screen, which do not know the mode),
    // whatever TERM says (vt100, xterm-mono and linux inside an xterm too:
    // Alt-letters would otherwise come as 8-bit characters).
    bool inside_multiplexer =
        term.rfind("screen", 0) == 0 || term.rfind("tmux", 0) == 0 || env("TMUX") || (sty && !sty->empty());
    bool in_xterm = env("XTERM_VERSION").has_value() && term != "xterm-kitty";
    profile.meta_sends_escape = in_xterm && !inside_multiplexer;
    // Inside a multiplexer the xterm outside cannot be reached: only the
    // user's own metaSendsEscape makes its Alt-letters keys.
    profile.alt_keys_note = in_xterm && inside_multiplexer;
    auto vte = env("VTE_VERSION");
    profile.vte = vte && !vte->empty();

    AlternateCharset acs = entry ? entry->acs : AlternateCharset{};
    if (auto codeset = Locale_Codeset(Locale_Name(env), codeset_of)) {
        profile.charset = TerminalCharset::Named(*codeset, acs);
        profile.file_names = FileNameSpelling::For_Codeset(*codeset);
    } else {
        // The C/POSIX locale: ASCII unless the terminal says it speaks UTF-8.
        profile.ask_charset = true;
        profile.charset_if_not_utf8 = TerminalCharset::For_Codeset("ANSI_X3.4-1968", acs);
    }

    if (entry) {
        profile.wrap_off = entry->auto_margins && !entry->holds_at_margin;
        profile.key_strings = Key_Strings_From(entry->keys);
    }
    // SyncTERM by name (its entry is not among Debian's).
    if (term.rfind("syncterm", 0) == 0) Make_Syncterm(profile);

    auto no_color = env("NO_COLOR");
    std::string colorterm = env("COLORTERM").value_or("");
    if ((no_color && !no_color->empty()) || text_only) {
        profile.colours = ColourMode::Monochrome;
    } else if (colorterm == "truecolor" || colorterm == "24bit") {
        profile.colours = ColourMode::TrueColour;
    } else {
        int count = entry                                      ? entry->colours
                    : term.find("256col") != std::string::npos ? 256
                    : profile.linux_console                    ? 16
                                                               : 8;
        profile.colours = count >= 256 ? ColourMode::Palette256
                          : count >= 8 ? ColourMode::Ansi16
                                       : ColourMode::Monochrome;
        if (profile.syncterm) profile.colours = ColourMode::Ansi16;
    }
    return profile;
}

}  // namespace platform::terminal
