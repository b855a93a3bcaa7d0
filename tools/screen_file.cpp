/*
 * Parses a text description of an 80x25 screen and turns it into 4000 bytes, a character code and
 * an attribute for each cell. readScreenImage first has readScreenFile check the form of the input
 * and collect legend, aliases and both grids in a ScreenFile, then has buildImage resolve the
 * cells against them. Because nothing is resolved until the input has ended, the sections may come
 * in any order. Both steps stop at the first fault and return it as a Failure; readScreenImage
 * adds the path and makes the error text.
 */
#include "screen_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <istream>
#include <map>
#include <string_view>
#include <vector>

#include "generator_support.h"
#include "platform/pc/text_codec.h"

namespace generator {

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;

// A fault tied to a line of the input. An empty optional of this type means success, the reverse
// of parseHexByte, where empty means the text was rejected.
struct Failure {
    int line;
    std::string message;
};

// The line number is kept so that buildImage can name the place of a bad cell after the text
// itself is gone.
struct GridRow {
    int line = 0;
    std::array<char32_t, Columns> cells{};  // between the bars
};

struct Entry {
    int line = 0;
    std::uint8_t value = 0;
};

struct ScreenFile {
    std::map<char32_t, Entry> legend;  // colour letter -> attribute
    std::map<char32_t, Entry> glyphs;  // alias -> code
    std::vector<GridRow> characters;
    std::vector<GridRow> colours;
    // Keyed by the header with its brackets, as in "[legend]". It serves to catch repeated and
    // missing sections and gives a line to blame for a grid without rows.
    std::map<std::string, int> sectionLine;
    int lineCount = 0;
};

// "U+2603 '☃'" for messages; control characters without the quoted form.
std::string describe(char32_t cp) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    std::string text = hex;
    if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
        text += " '" + platform::text::Utf8(cp) + "'";
    }
    return text;
}

// Exactly two digits are required, so the result cannot exceed 255 and the final cast loses
// nothing: "1F" gives 1 * 16 + 15 = 31, while "F" and "01F" are rejected.
std::optional<std::uint8_t> parseHexByte(std::u32string_view text) {
    if (text.size() != 2) {
        return std::nullopt;
    }
    int value = 0;
    for (char32_t c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<int>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<int>(c - 'A') + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<int>(c - 'a') + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

std::u32string_view trim(std::u32string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// "<key> = <hex byte>  ; note"
std::optional<Failure> parseEntry(std::u32string_view text, int line, const char* what, char32_t& key,
                                  std::uint8_t& value) {
    // The search starts at the second character, as does the one for '=' below, so that a key in
    // first place is not taken for a separator: in "= = 04" the '=' found is at index 2 and the
    // key is '='. Without a note the result is npos and substr keeps the whole line.
    std::size_t note = text.find(U';', 1);
    std::u32string_view body = trim(text.substr(0, note));
    std::size_t equals = body.find(U'=', 1);
    if (body.empty() || equals == std::u32string_view::npos || trim(body.substr(0, equals)).size() != 1) {
        return Failure{line, std::string("expected \"<") + what + "> = <two hex digits>\""};
    }
    key = trim(body.substr(0, equals)).front();
    std::optional<std::uint8_t> parsed = parseHexByte(trim(body.substr(equals + 1)));
    if (!parsed) {
        return Failure{line, std::string("the value of ") + describe(key) + " must be two hex digits (00..FF)"};
    }
    value = *parsed;
    return std::nullopt;
}

// Makes one pass over the lines, with section telling how to read each of them, then checks what
// can be judged only at the end: required sections and row counts. On success both grids hold
// exactly 25 rows and each legend key lies in 0x21..0x7E, which buildImage relies on for its
// indexing.
std::optional<Failure> readScreenFile(std::istream& in, ScreenFile& file) {
    std::string raw;
    std::u32string line;  // each line decoded into the room of the last
    std::string section;
    int lineNo = 0;
    file.characters.reserve(Rows);
    file.colours.reserve(Rows);
    while (readLine(in, raw, lineNo)) {
        std::size_t bad = 0;
        if (!platform::text::Decode_Utf8_Text(raw, line, &bad)) {
            return Failure{lineNo, "not UTF-8 text (bad byte at byte " + std::to_string(bad + 1) + ")"};
        }
        std::u32string_view view = line;
        if (trim(view).empty() || view.front() == ';') {
            continue;
        }
        // A section header is a whole line in brackets; other lines that
        // start with '[' are entries ('[' is a colour letter like any other).
        if (view.front() == '[' && trim(view).back() == ']') {
            std::u32string_view name = trim(view);
            std::string ascii;
            for (char32_t c : name) {
                ascii += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
            }
            if (ascii != "[legend]" && ascii != "[glyphs]" && ascii != "[characters]" && ascii != "[colours]") {
                return Failure{lineNo, "unknown section " + ascii +
                                           " (sections: [legend], [glyphs], [characters], "
                                           "[colours])"};
            }
            // emplace leaves an existing element alone, so on a repeat the iterator still gives
            // the line of the first header.
            auto [it, fresh] = file.sectionLine.emplace(ascii, lineNo);
            if (!fresh) {
                return Failure{
                    lineNo, "section " + ascii + " appears twice (first at line " + std::to_string(it->second) + ")"};
            }
            section = ascii;
            continue;
        }
        if (section.empty()) {
            return Failure{lineNo, "text before the first section"};
        }
        if (section == "[characters]" || section == "[colours]") {
            std::vector<GridRow>& grid = section == "[characters]" ? file.characters : file.colours;
            if (view.front() != '|') {
                return Failure{lineNo, "expected a row between bars: |<80 cells>|"};
            }
            if (grid.size() == Rows) {
                return Failure{lineNo, "more than 25 rows in " + section};
            }
            std::u32string_view rest = view.substr(1);
            // The closing bar follows the 80th cell; blanks and a note after
            // ';' may follow it.
            auto tailIsNote = [](std::u32string_view tail) {
                tail = trim(tail);
                return tail.empty() || tail.front() == ';';
            };
            // The bar is looked for at index 80 only, so a '|' among the cells is an ordinary
            // character. The size test must come first to make that index valid; with exactly 81
            // characters the tail is empty and accepted.
            if (rest.size() > Columns && rest[Columns] == '|' && tailIsNote(rest.substr(Columns + 1))) {
                GridRow& row = grid.emplace_back();
                row.line = lineNo;
                std::copy_n(rest.begin(), Columns, row.cells.begin());
                continue;
            }
            if (rest.size() > Columns && rest[Columns] == '|') {
                return Failure{lineNo,
                               "unexpected text after the closing bar (a note starts "
                               "with ';')"};
            }
            // Here the bar is not in its place, and the last one found gives the width for the
            // message: a bar at index 78 means 78 cells.
            std::size_t close = rest.find_last_of(U'|');
            if (close == std::u32string_view::npos) {
                return Failure{lineNo, "row has no closing bar"};
            }
            return Failure{lineNo, "row is " + std::to_string(close) + " cells wide between the bars, 80 expected"};
            continue;
        }
        bool isLegend = section == "[legend]";
        char32_t key = 0;
        std::uint8_t value = 0;
        if (auto failure = parseEntry(view, lineNo, isLegend ? "letter" : "character", key, value)) {
            return failure;
        }
        std::map<char32_t, Entry>& table = isLegend ? file.legend : file.glyphs;
        if (isLegend && (key < 0x21 || key > 0x7E || key == ';')) {
            return Failure{lineNo,
                           "colour letter " + describe(key) + " is not a printable ASCII character other than ';'"};
        }
        // With these aliases refused, a character has either a code of its own or an alias, never
        // both, so the order of the two lookups in buildImage cannot change a cell.
        if (!isLegend) {
            if (auto code = platform::text::Unicode_To_Cp437(key)) {
                return Failure{lineNo, describe(key) + " already stands for code " + std::to_string(*code) +
                                           "; pick an alias outside code page 437"};
            }
            if (key < 0x20) {
                return Failure{lineNo, "a control character cannot be an alias"};
            }
        }
        auto [it, fresh] = table.emplace(key, Entry{lineNo, value});
        if (!fresh) {
            return Failure{lineNo,
                           describe(key) + " is defined twice (first at line " + std::to_string(it->second.line) + ")"};
        }
    }
    file.lineCount = lineNo;
    // [glyphs] is absent from this list because a screen may need no aliases. A missing section
    // has no line of its own, so the current line number is given instead.
    for (const char* required : {"[legend]", "[characters]", "[colours]"}) {
        if (!file.sectionLine.count(required)) {
            return Failure{lineNo, std::string("section ") + required + " is missing"};
        }
    }
    for (auto* grid : {&file.characters, &file.colours}) {
        const char* name = grid == &file.characters ? "[characters]" : "[colours]";
        if (grid->size() != Rows) {
            // An empty grid is blamed on its header, a short one on its last row. The lookup
            // cannot add an element, as both headers were checked above.
            int at = grid->empty() ? file.sectionLine[name] : grid->back().line;
            return Failure{at, std::string(name) + " has " + std::to_string(grid->size()) + " rows, 25 expected"};
        }
    }
    return std::nullopt;
}

std::optional<Failure> buildImage(const ScreenFile& file, ScreenCells& image) {
    // The legend's letters are printable ASCII: looked up in a table, not
    // the map, for each of the 2000 cells.
    std::array<int, 0x80> legend;
    // -1 marks letters without a definition; the element type is int because an attribute can take
    // every value from 0 to 255.
    legend.fill(-1);
    for (const auto& [letter, entry] : file.legend) {
        legend[letter] = entry.value;
    }
    for (int y = 0; y < Rows; ++y) {
        const GridRow& chars = file.characters[static_cast<std::size_t>(y)];
        const GridRow& colours = file.colours[static_cast<std::size_t>(y)];
        for (int x = 0; x < Columns; ++x) {
            char32_t cp = chars.cells[static_cast<std::size_t>(x)];
            std::uint8_t code = 0;
            // (An alias is never a character of code page 437.)
            if (auto mapped = platform::text::Unicode_To_Cp437(cp)) {
                code = *mapped;
            } else if (auto alias = file.glyphs.find(cp); alias != file.glyphs.end()) {
                code = alias->second.value;
            } else {
                return Failure{chars.line, describe(cp) + " in column " + std::to_string(x + 1) +
                                               " has no code page 437 code and no [glyphs] alias"};
            }
            char32_t letter = colours.cells[static_cast<std::size_t>(x)];
            // The range test comes first, since a cell can hold a character far above the table's
            // 128 entries.
            if (letter >= legend.size() || legend[letter] < 0) {
                return Failure{colours.line, "unknown colour letter " + describe(letter) + " in column " +
                                                 std::to_string(x + 1) + " (not in [legend])"};
            }
            // Row by row, two bytes a cell: y = 1, x = 2 gives (80 + 2) * 2 = 164, with the
            // character at 164 and the attribute at 165. The last cell fills 3998 and 3999.
            std::size_t at = static_cast<std::size_t>((y * Columns + x) * 2);
            image[at] = code;
            image[at + 1] = static_cast<std::uint8_t>(legend[letter]);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<ScreenCells> readScreenImage(std::istream& in, const std::string& path, std::string& error) {
    ScreenFile file;
    ScreenCells image{};
    std::optional<Failure> failure = readScreenFile(in, file);
    if (!failure && in.bad()) {
        error = errorIn(path) + "read failed";
        return std::nullopt;
    }
    if (!failure) {
        failure = buildImage(file, image);
    }
    if (failure) {
        error = errorAt(path, failure->line) + failure->message;
        return std::nullopt;
    }
    return image;
}

}  // namespace generator
