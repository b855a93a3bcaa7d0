// Fuzz target: the glyph art reader and table builder (what
// glyph_table_gen builds the program's glyph tables from) on any text.
//
// What must hold:
// - nothing crashes or hangs, nothing is reported by the sanitizers;
// - a fault is reported as "<file>:<line>: error: <message>", naming one
//   of the input's lines, in printable text;
// - a comment line put before the input changes nothing but moves the
//   reported line by one; CR LF line ends read like LF;
// - no table comes from a file that does not say exactly that table: the
//   glyphs read are written back as glyph art and must read back the same;
//   a table of a range of codes holds, code by code, the glyph the input
//   defines or else the base's, and is refused when a code is in neither.
//
// The last bytes of the input choose the range of codes and whether a base
// (codes 32..126, each its own pattern) stands behind the input.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>

#include "test_support/reader_checks.h"
#include "tools/glyph_art.h"

namespace {

using generator::GlyphArt;
using reader_fuzz::Fail;

const std::string kPath = "fuzz.glyphs";
const std::string kBasePath = "base.glyphs";

std::optional<GlyphArt> Read(const std::string& text, const std::string& path, std::string& error) {
    std::istringstream in(text);
    return generator::readGlyphArt(in, path, error);
}

// The defined glyphs of Art as glyph art, highest code first, with the
// quoted character where the format allows it.
std::string Write_Art(const GlyphArt& art) {
    std::string out = "; written back\n";
    for (int code = GlyphArt::CodeCount - 1; code >= 0; --code) {
        const GlyphArt::Glyph& glyph = art.glyphs[std::size_t(code)];
        if (!glyph.defined) continue;
        out += "code " + std::to_string(code);
        if (code > 32 && code < 127 && code % 2 == 0) out += std::string(" '") + char(code) + "'";
        out += "\n";
        for (std::uint8_t row : glyph.rows) {
            for (int bit = 0; bit < 8; ++bit) out += (row & (0x80 >> bit)) ? '#' : '.';
            out += "\n";
        }
        out += "\n";
    }
    return out;
}

bool Same_Glyphs(const GlyphArt& a, const GlyphArt& b) {
    for (std::size_t code = 0; code < a.glyphs.size(); ++code) {
        if (a.glyphs[code].defined != b.glyphs[code].defined) return false;
        if (a.glyphs[code].defined && a.glyphs[code].rows != b.glyphs[code].rows) return false;
    }
    return true;
}

const GlyphArt& Base() {
    static const GlyphArt base = [] {
        std::string text;
        for (int code = 32; code < 127; ++code) {
            text += "code " + std::to_string(code) + "\n";
            for (int row = 0; row < 16; ++row) {
                for (int bit = 0; bit < 8; ++bit) text += ((code * 7 + row * 3 + bit) % 5 == 0) ? '#' : '.';
                text += "\n";
            }
        }
        std::string error;
        std::optional<GlyphArt> art = Read(text, kBasePath, error);
        if (!art) Fail("the base does not read", error);
        return *art;
    }();
    return base;
}

std::string With_Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void Check_Table(const GlyphArt& art, const GlyphArt* base, int first, int last) {
    std::string error;
    const auto table = generator::glyphTable(art, base, first, last, error);
    bool complete = true;
    for (int code = first; code <= last; ++code) {
        complete =
            complete && (art.glyphs[std::size_t(code)].defined || (base && base->glyphs[std::size_t(code)].defined));
    }
    if (!table) {
        if (complete) Fail("a table refused with every code defined", error);
        std::string message;
        if (base && art.glyphs[std::size_t(first)].defined) {
            // Named in the base file, at its last line.
            reader_fuzz::Check_Report(error, kBasePath, std::string(std::size_t(base->lineCount), '\n'), message);
        } else if (!base) {
            reader_fuzz::Check_Report(error, kPath, std::string(std::size_t(art.lineCount), '\n'), message);
        }
        return;
    }
    if (!complete) Fail("a table built with a code missing");
    if (table->size() != std::size_t(last - first + 1) * 16) Fail("a table of the wrong size");
    for (int code = first; code <= last; ++code) {
        const GlyphArt::Glyph& own = art.glyphs[std::size_t(code)];
        const GlyphArt::Bitmap& rows = own.defined ? own.rows : base->glyphs[std::size_t(code)].rows;
        for (int row = 0; row < 16; ++row) {
            if ((*table)[std::size_t((code - first) * 16 + row)] != rows[std::size_t(row)]) {
                Fail("a table holds another glyph than the art's for code " + std::to_string(code));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    int first = input.ConsumeIntegral<std::uint8_t>();
    int last = input.ConsumeIntegral<std::uint8_t>();
    if (first > last) std::swap(first, last);
    const bool with_base = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();

    std::string error;
    const std::optional<GlyphArt> art = Read(text, kPath, error);
    std::string shifted_error;
    const std::string shifted_text = "; a comment first\n" + text;
    const std::optional<GlyphArt> shifted = Read(shifted_text, kPath, shifted_error);
    if (art.has_value() != shifted.has_value() || (art && !Same_Glyphs(*art, *shifted))) {
        Fail("a comment line before the input changes what it reads as", error + "\n" + shifted_error);
    }
    std::string crlf_error;
    const std::optional<GlyphArt> crlf = Read(With_Crlf(text), kPath, crlf_error);
    if (text.find('\r') == std::string::npos &&
        (art.has_value() != crlf.has_value() || (art && !Same_Glyphs(*art, *crlf)) || error != crlf_error)) {
        Fail("CR LF line ends read otherwise than LF", error + "\n" + crlf_error);
    }

    if (!art) {
        std::string message;
        const int line = reader_fuzz::Check_Report(error, kPath, text, message);
        if (reader_fuzz::Check_Report(shifted_error, kPath, shifted_text, message) != line + 1) {
            Fail("the reported line does not follow the input", error + "\n" + shifted_error);
        }
        return 0;
    }
    if (art->lineCount != reader_fuzz::Line_Count(text)) Fail("the line count differs from the input's");
    const std::string written = Write_Art(*art);
    const std::optional<GlyphArt> again = Read(written, kPath, error);
    if (!again) Fail("the glyphs written back do not read", error + "\n" + written);
    if (!Same_Glyphs(*art, *again)) Fail("the glyphs written back read as others", written);

    Check_Table(*art, with_base ? &Base() : nullptr, first, last);
    return 0;
}
