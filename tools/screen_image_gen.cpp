// screen_image_gen: turns a screen image file (.screen) into a C++ source
// file that defines an 80x25 text screen of (character, attribute) cells.
//
//   screen_image_gen <input.screen> <output.cpp> <header-include> <symbol>
//
// The output defines
//   const std::array<std::uint8_t, 4000> <symbol>
// row-major, two bytes per cell: the code page 437 character, then the
// attribute.  <symbol> may be namespace-qualified (ns::Name); the header
// named by <header-include> must declare it (written as #include "..."
// unless it is already in <> or "").
//
// Screen file format: see screen_file.h.
//
// Errors are reported as "file:line: error: message" on stderr, with exit
// code 1 (2 for a bad command line); no output is written then.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator_support.h"
#include "screen_file.h"

namespace {

const generator::Tool Tool{"screen_image_gen", "<input.screen> <output.cpp> <header-include> <symbol>"};

constexpr int Columns = 80;
constexpr int Rows = 25;

// The source defining Image, a comment line before each screen row and the
// row's 80 cells on four lines.
std::string render(const generator::ScreenCells& image, const generator::Arguments& args) {
    generator::ByteTable table;
    table.origin = "screen_image_gen from " + generator::baseName(args.inputPath);
    table.header = args.header;
    table.ns = args.ns;
    table.name = args.name;
    table.size = std::to_string(generator::ScreenImageBytes);
    for (int y = 0; y < Rows; ++y) {
        table.rows += "    // row " + std::to_string(y + 1) + "\n";
        for (int half = 0; half < 4; ++half) {
            table.rows += "   ";
            for (int x = half * 20; x < half * 20 + 20; ++x) {
                std::size_t at = static_cast<std::size_t>((y * Columns + x) * 2);
                table.rows += ' ';
                generator::appendHex(table.rows, image[at]);
                generator::appendHex(table.rows, image[at + 1]);
            }
            table.rows += "\n";
        }
    }
    return generator::sourceText(table);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    generator::Arguments common;
    if (std::optional<int> bad = generator::readArguments(Tool, args, 4, common)) {
        return *bad;
    }
    const std::string& inputPath = common.inputPath;

    std::ifstream in(inputPath, std::ios::binary);
    if (!in) {
        std::cerr << generator::errorIn(inputPath) << "cannot open file\n";
        return 1;
    }
    std::string error;
    std::optional<generator::ScreenCells> image = generator::readScreenImage(in, inputPath, error);
    if (!image) {
        std::cerr << error << "\n";
        return 1;
    }

    return generator::writeOutput(common.outputPath, render(*image, common));
}
