/*
 * Builds fonts of 256 glyphs, 16 bytes each, from built-in tables or from files. Load_Font picks
 * the source by name: drawn glyphs are laid over the standard font, generated tables over the BIOS
 * one. Either loader copies the whole base and then replaces the glyphs it reads, so every code
 * can be drawn while defined marks just those the file supplied. Failures return false with a
 * message in error.
 */
#include "tools/picture/font.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/pc/font/standard_font.h"
#include "tools/picture/numbers.h"

namespace picture {

bool Font::Same_Glyph(const Font& other, int code) const {
    // Only the 16 rows count; the fonts' names and defined marks play no part.
    return std::equal(Glyph(code), Glyph(code) + 16, other.Glyph(code));
}

Font Standard_Font() {
    Font font;
    std::copy(platform::StandardFont8x16.begin(), platform::StandardFont8x16.end(), font.rows.begin());
    font.defined.set();
    font.name = "standard";
    return font;
}

Font Bios_Font() {
    Font font;
    std::copy(platform::NineDotFont8x16.begin(), platform::NineDotFont8x16.end(), font.rows.begin());
    font.defined.set();
    font.name = "bios";
    return font;
}

bool Load_Glyph_Art(const std::string& path, const Font& base, Font& font, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    font = base;
    font.defined.reset();
    font.name = path;
    // A code of -1 means between glyphs, where a header is expected; otherwise row is the next row
    // of that glyph to fill.
    int code = -1, row = 0, line_no = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++line_no;
        // Without this, files with CRLF line ends would fail the eight-character test.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comment lines may stand even inside a glyph, but blank lines only between glyphs; inside
        // one they fail as a bad row.
        if (line.starts_with(";") || (code < 0 && line.empty())) continue;
        auto fail = [&](const std::string& what) {
            error = path + ":" + std::to_string(line_no) + ": " + what;
            return false;
        };
        if (code < 0) {
            std::istringstream header(line);
            std::string word;
            if (!(header >> word >> code) || word != "code" || code < 0 || code > 255) {
                return fail("expected \"code N\"");
            }
            font.defined.set(std::size_t(code));
            row = 0;
            continue;
        }
        if (line.size() != 8 || line.find_first_not_of("#.") != std::string::npos) {
            return fail("a row is 8 of '#' and '.'");
        }
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            // The leftmost character is the highest bit, so "#......#" becomes 81h.
            if (line[std::size_t(bit)] == '#') byte = std::uint8_t(byte | (0x80 >> bit));
        }
        font.rows[std::size_t(code) * 16 + std::size_t(row)] = byte;
        if (++row == 16) code = -1;
    }
    if (code >= 0) {
        error = path + ": ends inside code " + std::to_string(code);
        return false;
    }
    return true;
}

bool Load_Generated_Table(const std::string& path, const Font& base, Font& font, std::string& error) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // An empty file gets past this test and is turned down below for its missing code range.
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    const std::string source = text.str();
    int first = 0, last = 0;
    std::size_t codes = source.find("codes ");
    // The range is checked here because it later sets where the bytes land in the table; 0 to 255
    // keeps the copy inside it.
    if (codes == std::string::npos || std::sscanf(source.c_str() + codes, "codes %d..%d", &first, &last) != 2 ||
        first < 0 || last > 255 || first > last) {
        error = path + ": no \"codes FIRST..LAST\" in its header";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!Initializer_Bytes(source, bytes)) {
        error = path + ": no initializer of hex bytes";
        return false;
    }
    // Sixteen bytes a code must match exactly: codes 32..127 need 96 * 16 = 1536.
    if (bytes.size() != std::size_t(last - first + 1) * 16) {
        error = path + ": " + std::to_string(bytes.size()) + " bytes for codes " + std::to_string(first) + ".." +
                std::to_string(last);
        return false;
    }
    // Font is first touched here, after every check, so a failed load leaves the caller's font as
    // it was.
    font = base;
    font.defined.reset();
    font.name = path;
    std::copy(bytes.begin(), bytes.end(), font.rows.begin() + first * 16);
    for (int code = first; code <= last; ++code) font.defined.set(std::size_t(code));
    return true;
}

bool Load_Font(const std::string& source, Font& font, std::string& error) {
    if (source == "standard") {
        font = Standard_Font();
        return true;
    }
    if (source == "bios") {
        font = Bios_Font();
        return true;
    }
    // The suffix alone decides the format; any other name is read as glyph art.
    if (source.ends_with(".cpp") || source.ends_with(".h")) {
        return Load_Generated_Table(source, Bios_Font(), font, error);
    }
    return Load_Glyph_Art(source, Standard_Font(), font, error);
}

}  // namespace picture
