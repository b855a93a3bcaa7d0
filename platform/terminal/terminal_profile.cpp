// Terminal capabilities from TERM, COLORTERM and NO_COLOR, with the colour
// count read from the compiled terminfo entry where one is installed.
#include "platform/terminal/terminal_profile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::terminal {

// Each value is copied at once, since the storage getenv points to may change with a later setenv.
// An unset name gives nullopt, a set but empty one an empty string.
Environment Process_Environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

namespace {

std::optional<std::vector<std::uint8_t>> Read_File(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    // Longer files are cut at 8192 bytes; Colours_From_Entry checks the resulting size, so a
    // number beyond the cut yields no count.
    std::vector<std::uint8_t> bytes(8192);
    std::size_t n = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    bytes.resize(n);
    return bytes;
}

// The numeric capability "colors" (index 13) of a compiled terminfo entry:
// a header of six 16-bit words (magic, name bytes, booleans, numbers,
// strings, string table), the names, the booleans (padded to an even
// offset), then the numbers, 16 or 32 bits each depending on the magic.
std::optional<int> Colours_From_Entry(const std::vector<std::uint8_t>& b) {
    // Words are stored low byte first: bytes 00 01 give 256. The lambda checks no bounds, so the
    // size must be tested before each use.
    auto word = [&](std::size_t at) { return int(b[at] | b[at + 1] << 8); };
    if (b.size() < 12) return std::nullopt;
    int magic = word(0);
    int number_size = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
    if (number_size == 0) return std::nullopt;
    std::size_t names = word(2), booleans = word(4), numbers = word(6);
    constexpr std::size_t ColoursIndex = 13;
    if (numbers <= ColoursIndex) return std::nullopt;
    // With 30 name bytes and 37 booleans the sum is 79, padded to 80; 16-bit numbers then put
    // colours at 80 + 26 = 106, 32-bit ones at 80 + 52 = 132.
    std::size_t at = 12 + names + booleans;
    if (at % 2) ++at;
    at += ColoursIndex * number_size;
    if (at + number_size > b.size()) return std::nullopt;
    // The signed casts matter: an absent capability is stored as -1 (FFFF in 16 bits) and must
    // come out negative to be refused below, not as 65535 colours.
    long value = number_size == 2 ? long(std::int16_t(word(at)))
                                  : long(std::int32_t(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
                                                      std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24));
    if (value < 0) return std::nullopt;
    return int(value);
}

}  // namespace

// Tries the directories named by the environment before the fixed ones and lets the first file
// that opens decide: if that entry holds no usable count, later directories are not tried. A slash
// is refused because the name becomes part of a path.
std::optional<int> Terminfo_Colours(const std::string& term, const Environment& env) {
    if (term.empty() || term.find('/') != std::string::npos) return std::nullopt;
    std::vector<std::string> dirs;
    if (auto t = env("TERMINFO")) dirs.push_back(*t);
    if (auto home = env("HOME")) dirs.push_back(*home + "/.terminfo");
    if (auto list = env("TERMINFO_DIRS")) {
        std::size_t from = 0;
        for (;;) {
            std::size_t colon = list->find(':', from);
            std::string dir = list->substr(from, colon == std::string::npos ? std::string::npos : colon - from);
            if (!dir.empty()) dirs.push_back(dir);
            if (colon == std::string::npos) break;
            from = colon + 1;
        }
    }
    for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) dirs.push_back(d);
    // Room for two digits and the terminator. The unsigned char cast keeps a byte from 80h up from
    // sign-extending to eight digits.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", unsigned(static_cast<unsigned char>(term[0])));
    for (const std::string& dir : dirs) {
        // An entry lies under its first letter or that letter's hex code: xterm under x/ or 78/.
        for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
            if (auto entry = Read_File(dir + "/" + sub + "/" + term)) return Colours_From_Entry(*entry);
        }
    }
    return std::nullopt;
}

std::optional<TerminalProfile> Detect_Profile(const Environment& env, std::string& error) {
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
    // A non-empty NO_COLOR wins over COLORTERM, and COLORTERM over the terminfo count.
    if (no_color && !no_color->empty()) {
        profile.colours = ColourMode::Monochrome;
    } else if (colorterm == "truecolor" || colorterm == "24bit") {
        profile.colours = ColourMode::TrueColour;
    } else {
        std::optional<int> count = Terminfo_Colours(term, env);
        if (!count) {
            if (term.find("256col") != std::string::npos) count = 256;
            else if (profile.linux_console) count = 16;
            else count = 8;
        }
        // A count of 88 gives Ansi16, and 0 to 7 Monochrome; the guesses 8 and 16 above both end
        // as Ansi16.
        profile.colours = *count >= 256 ? ColourMode::Palette256 : *count >= 8 ? ColourMode::Ansi16 : ColourMode::Monochrome;
    }
    return profile;
}

}  // namespace platform::terminal
