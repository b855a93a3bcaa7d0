// glyph_table_gen: turns a glyph art file into a C++ source file that
// defines a table of 8x16 glyph bitmaps.
//
//   glyph_table_gen <input.glyphs> <output.cpp> <header-include> <symbol>
//                   <first code> <last code> [--base <other.glyphs>]
//
// The output defines
//   const std::array<std::uint8_t, N * 16> <symbol>
// with N = last - first + 1: the glyphs of codes first..last in code order,
// 16 row bytes each, row 0 (the top) first, bit 7 the leftmost pixel.
// <symbol> may be namespace-qualified (ns::Name); <header-include> is the
// header that declares it, written as #include "<header-include>" (or as
// given, if it is already in <> or "").
//
// Glyph art format:
//   ; comment              (a line starting with ';', anywhere)
//   code 65 'A'            (header: decimal code 0..255, optionally the
//   ........                printable ASCII character in quotes, which
//   ...#....                must match the code)
//   ...                    (exactly 16 rows of exactly 8 characters,
//                           '#' set pixel, '.' clear pixel)
// Blank lines between glyphs are ignored. Each code appears at most once,
// in any order. Codes outside first..last are read and checked but not
// written. With --base, codes in first..last that the input lacks are
// taken from the base file.
//
// Errors are reported as "file:line: error: message" on stderr, with exit
// code 1 (2 for a bad command line); no output is written then.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int CodeCount = 256;
constexpr int Rows = 16;
constexpr int Columns = 8;

using Bitmap = std::array<std::uint8_t, Rows>;

struct Glyph {
    bool defined = false;
    int line = 0;  // line of the "code" header
    Bitmap rows{};
};

struct GlyphFile {
    std::string path;
    int lineCount = 0;
    std::array<Glyph, CodeCount> glyphs{};
};

struct ParseError {
    std::string message;
};

std::string location(const std::string& path, int line)
{
    return path + ":" + std::to_string(line) + ": error: ";
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Parses "code N" or "code N 'c'". Returns the code or an error text.
std::optional<int> parseHeader(std::string_view line, std::string& error)
{
    std::string_view rest = line.substr(4);  // after "code"
    if (rest.empty() || rest.front() != ' ') {
        error = "expected \"code N\"";
        return std::nullopt;
    }
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    int code = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        code = code * 10 + (rest[digits] - '0');
        if (code > 9999) {
            break;
        }
        ++digits;
    }
    if (digits == 0) {
        error = "expected a decimal code after \"code\"";
        return std::nullopt;
    }
    if (code >= CodeCount) {
        error = "code out of range 0..255";
        return std::nullopt;
    }
    rest.remove_prefix(digits);
    if (rest.empty()) {
        return code;
    }
    if (rest.front() != ' ') {
        error = "expected a decimal code after \"code\"";
        return std::nullopt;
    }
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    if (rest.size() != 3 || rest[0] != '\'' || rest[2] != '\'') {
        error = "unexpected text after the code (only a quoted character may follow)";
        return std::nullopt;
    }
    if (static_cast<unsigned char>(rest[1]) != code) {
        error = "quoted character '" + std::string(1, rest[1]) + "' does not match code " +
                std::to_string(code);
        return std::nullopt;
    }
    return code;
}

std::optional<GlyphFile> readGlyphFile(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": error: cannot open file";
        return std::nullopt;
    }
    GlyphFile file;
    file.path = path;

    int current = -1;  // code of the glyph being read, -1 between glyphs
    int rowsRead = 0;
    std::string line;
    int lineNo = 0;
    auto fail = [&](int at, const std::string& message) {
        error = location(path, at) + message;
        return std::nullopt;
    };

    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (startsWith(line, ";")) {
            continue;
        }
        if (current < 0) {
            if (line.empty()) {
                continue;
            }
            if (!startsWith(line, "code")) {
                return fail(lineNo, "expected a \"code N\" line");
            }
            std::string headerError;
            std::optional<int> code = parseHeader(line, headerError);
            if (!code) {
                return fail(lineNo, headerError);
            }
            Glyph& glyph = file.glyphs[static_cast<std::size_t>(*code)];
            if (glyph.defined) {
                return fail(lineNo, "duplicate code " + std::to_string(*code) +
                                        " (first defined at line " + std::to_string(glyph.line) +
                                        ")");
            }
            glyph.defined = true;
            glyph.line = lineNo;
            current = *code;
            rowsRead = 0;
            continue;
        }
        if (startsWith(line, "code")) {
            return fail(lineNo, "code " + std::to_string(current) + " has " +
                                    std::to_string(rowsRead) + " rows, 16 expected");
        }
        if (line.size() != Columns) {
            return fail(lineNo, "row is " + std::to_string(line.size()) +
                                    " characters wide, 8 expected");
        }
        std::uint8_t byte = 0;
        for (int column = 0; column < Columns; ++column) {
            char pixel = line[static_cast<std::size_t>(column)];
            if (pixel == '#') {
                byte = static_cast<std::uint8_t>(byte | (0x80u >> column));
            } else if (pixel != '.') {
                std::ostringstream shown;
                if (pixel >= 0x20 && pixel < 0x7F) {
                    shown << '\'' << pixel << '\'';
                } else {
                    shown << "byte " << static_cast<int>(static_cast<unsigned char>(pixel));
                }
                return fail(lineNo, "unexpected " + shown.str() + " in column " +
                                        std::to_string(column + 1) +
                                        " (rows use only '#' and '.')");
            }
        }
        file.glyphs[static_cast<std::size_t>(current)].rows[static_cast<std::size_t>(rowsRead)] =
            byte;
        if (++rowsRead == Rows) {
            current = -1;
        }
    }
    if (in.bad()) {
        error = path + ": error: read failed";
        return std::nullopt;
    }
    if (current >= 0) {
        return fail(lineNo, "file ends inside code " + std::to_string(current) + " after " +
                                std::to_string(rowsRead) + " rows, 16 expected");
    }
    file.lineCount = lineNo;
    return file;
}

bool isIdentifier(std::string_view part)
{
    if (part.empty() || (part[0] >= '0' && part[0] <= '9')) {
        return false;
    }
    for (char c : part) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Splits "a::b::Name" into namespace "a::b" and name "Name".
bool splitSymbol(const std::string& symbol, std::string& ns, std::string& name)
{
    std::size_t cut = symbol.rfind("::");
    ns = cut == std::string::npos ? std::string() : symbol.substr(0, cut);
    name = cut == std::string::npos ? symbol : symbol.substr(cut + 2);
    if (!isIdentifier(name)) {
        return false;
    }
    std::string_view rest = ns;
    while (!rest.empty()) {
        std::size_t sep = rest.find("::");
        if (!isIdentifier(rest.substr(0, sep))) {
            return false;
        }
        rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 2);
    }
    return !(cut != std::string::npos && ns.empty());
}

std::optional<int> parseCode(const std::string& text)
{
    if (text.empty() || text.size() > 3) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value >= CodeCount) {
        return std::nullopt;
    }
    return value;
}

std::string baseName(const std::string& path)
{
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string render(const std::vector<const Bitmap*>& bitmaps, int first, int last,
                   const std::string& inputPath, const std::string& basePath,
                   const std::string& header, const std::string& ns, const std::string& name)
{
    std::ostringstream out;
    out << "// Generated by glyph_table_gen from " << baseName(inputPath);
    if (!basePath.empty()) {
        out << " on top of " << baseName(basePath);
    }
    out << ", codes " << first << ".." << last << ". Do not edit.\n";
    if (!header.empty() && (header.front() == '<' || header.front() == '"')) {
        out << "#include " << header << "\n";
    } else {
        out << "#include \"" << header << "\"\n";
    }
    out << "\n#include <array>\n#include <cstdint>\n\n";
    if (!ns.empty()) {
        out << "namespace " << ns << " {\n\n";
    }
    out << "const std::array<std::uint8_t, " << (last - first + 1) << " * 16> " << name
        << " = {\n";
    char hex[8];
    for (int code = first; code <= last; ++code) {
        out << "    // " << code;
        if (code > 32 && code < 127) {
            out << " '" << static_cast<char>(code) << "'";
        }
        out << "\n   ";
        for (std::uint8_t byte : *bitmaps[static_cast<std::size_t>(code - first)]) {
            std::snprintf(hex, sizeof hex, " 0x%02X,", byte);
            out << hex;
        }
        out << "\n";
    }
    out << "};\n";
    if (!ns.empty()) {
        out << "\n}  // namespace " << ns << "\n";
    }
    return out.str();
}

int usage()
{
    std::cerr << "usage: glyph_table_gen <input.glyphs> <output.cpp> <header-include> "
                 "<symbol> <first code> <last code> [--base <other.glyphs>]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string basePath;
    if (args.size() == 8 && args[6] == "--base") {
        basePath = args[7];
        args.resize(6);
    }
    if (args.size() != 6) {
        return usage();
    }
    const std::string& inputPath = args[0];
    const std::string& outputPath = args[1];
    const std::string& header = args[2];
    std::string ns;
    std::string name;
    if (!splitSymbol(args[3], ns, name)) {
        std::cerr << "glyph_table_gen: error: bad symbol name '" << args[3] << "'\n";
        return usage();
    }
    std::optional<int> first = parseCode(args[4]);
    std::optional<int> last = parseCode(args[5]);
    if (!first || !last || *first > *last) {
        std::cerr << "glyph_table_gen: error: first and last code must be 0..255, "
                     "first <= last\n";
        return usage();
    }

    std::string error;
    std::optional<GlyphFile> input = readGlyphFile(inputPath, error);
    if (!input) {
        std::cerr << error << "\n";
        return 1;
    }
    std::optional<GlyphFile> base;
    if (!basePath.empty()) {
        base = readGlyphFile(basePath, error);
        if (!base) {
            std::cerr << error << "\n";
            return 1;
        }
    }

    std::vector<const Bitmap*> bitmaps;
    for (int code = *first; code <= *last; ++code) {
        const Glyph& own = input->glyphs[static_cast<std::size_t>(code)];
        if (own.defined) {
            bitmaps.push_back(&own.rows);
            continue;
        }
        if (base) {
            const Glyph& fallback = base->glyphs[static_cast<std::size_t>(code)];
            if (fallback.defined) {
                bitmaps.push_back(&fallback.rows);
                continue;
            }
            std::cerr << location(basePath, base->lineCount) << "code " << code
                      << " is in neither " << inputPath << " nor this base file\n";
            return 1;
        }
        std::cerr << location(inputPath, input->lineCount) << "code " << code
                  << " is missing (needed for codes " << *first << ".." << *last
                  << ", no --base given)\n";
        return 1;
    }

    std::string text = render(bitmaps, *first, *last, inputPath, basePath, header, ns, name);
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << outputPath << ": error: cannot write file\n";
        std::remove(outputPath.c_str());
        return 1;
    }
    return 0;
}
