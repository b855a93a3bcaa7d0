#pragma once
// Whole runs of apply on the headless front end, in a folder of their own
// (the forms save there), with what the tests ask of the record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/pc/machine.h"
#include "platform/run_time/program.h"
#include "shell/apply.h"
#include "shell/main_menu.h"
#include "test_support/scratch_folder.h"
#include "vga/char_set.h"

namespace shell::testing {

namespace fs = std::filesystem;
using platform::HeadlessFrontEnd;
using platform::ScreenSnapshot;

// The intro ends and the menu is drawn at this virtual time.
constexpr double MenuShownMs = 1500;

// True when the character generator holds Table's glyphs for 33..255.
inline bool Glyphs_Are(const platform::Vga& vga, const vga::GlyphTable& table) {
    for (int code = vga::FirstGlyphCode; code <= vga::LastGlyphCode; ++code) {
        const std::uint8_t* rows = vga::Glyph_Of(table, code);
        for (int r = 0; r < 16; ++r) {
            if (vga.Glyph_Row(std::uint8_t(code), r) != rows[r]) return false;
        }
    }
    return true;
}

inline bool Shows(const ScreenSnapshot& s, const screen::ScreenImage& image) {
    return std::equal(image.begin(), image.end(), s.cells.begin());
}

inline int Largest(const std::array<std::uint8_t, 768>& dac) { return *std::max_element(dac.begin(), dac.end()); }

// The main menu's own screen, as a snapshot.
inline const ScreenSnapshot Menu_Image{.cells = MenuScreen};

// The item the bar stands on in S (0: none or more than one).
inline int Bar_Item(const ScreenSnapshot& s) {
    int found = 0;
    for (int item = 1; item <= 6; ++item) {
        if (s.Attr(23, 16 + item) == 0x1F) {
            if (found) return 0;
            found = item;
        }
    }
    return found;
}

// The menu is up: its title row and one bar.
inline bool Menu_Shown(const ScreenSnapshot& s) { return s.Row(1) == Menu_Image.Row(1) && Bar_Item(s) != 0; }

// A fixture that runs apply in a fresh temporary folder and remembers how
// many keys were still waiting when it ended.
class WholeRun : public ::testing::Test {
protected:
    void SetUp() override { scratch_.Enter(); }

    platform::ProgramResult Run_Apply() {
        return fe.Run([this] {
            try {
                Apply_Main();
            } catch (const platform::ProgramStop&) {
                platform::Machine& m = platform::The_Machine();
                keys_left = m.Keys_In_Bios_Buffer() + int(m.Keys_Queued());
                throw;
            }
        });
    }

    // The files the run left in its folder, by name.
    std::vector<std::string> Files() const { return scratch_.Entries(); }
    std::string Contents(const std::string& name) const { return scratch_.Contents(name); }

    HeadlessFrontEnd fe;
    int keys_left = -1;
    platform::testing::ScratchFolder scratch_{"apply-run"};
    const fs::path folder_ = scratch_.Path();
};

}  // namespace shell::testing
