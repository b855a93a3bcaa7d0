/*
 * Checks reading and writing the DAC as a block, the capture at start-up, and fades out and in,
 * timed on the headless front end's virtual clock. A fade test usually sets the DAC, calls
 * Palette_Start_Up to fill the saved and working palettes, and then fades. Fade_Out lowers the
 * working palette and Fade_In raises it towards the saved one, so start-up has to come first. The
 * front end records each palette write with its time and contents, and the tests read step counts,
 * waits and intermediate colours from those records.
 */
#include "vga/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/run_time/console.h"
#include "platform/run_time/program.h"

namespace {

using platform::HeadlessFrontEnd;
using platform::PaletteRecord;
using vga::PaletteTable;

// A palette whose values climb from 0 to Largest and back, so that every
// value 0..Largest occurs and neighbours differ.
PaletteTable Ramp_Palette(std::uint8_t largest) {
    PaletteTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        // For largest 42 the period is 86: entries 0 to 42 climb from 0 to 42, and entries 43 to
        // 85 fall from 42 to 0 (entry 50 gives 85 - 50 = 35).
        int phase = int(i % (2 * largest + 2));
        table[i] = std::uint8_t(phase <= largest ? phase : 2 * largest + 1 - phase);
    }
    return table;
}

// Sets the registers directly on the machine, which leaves no entry in Palette_Writes, so the
// write counts below cover just the palette code.
void Load_Dac(const PaletteTable& table) { platform::The_Machine().Display_Mutable().dac.rgb = table; }
// Returns a copy, so a palette taken before a fade keeps its values while the DAC changes.
PaletteTable Dac() { return platform::The_Machine().Display().dac.rgb; }

std::vector<std::uint64_t> Write_Times(const std::vector<PaletteRecord>& writes) {
    std::vector<std::uint64_t> times;
    for (const PaletteRecord& w : writes) times.push_back(w.time_us);
    return times;
}

// 0, 5000, 10000, ... : one write at the start of each 5 ms step.
std::vector<std::uint64_t> Step_Times(std::uint64_t start_us, int steps) {
    std::vector<std::uint64_t> times;
    // Start 210000 with 42 steps runs from 210000 to 415000; the end of the last wait is not in
    // the list.
    for (int k = 0; k < steps; ++k) times.push_back(start_us + std::uint64_t(k) * 5000);
    return times;
}

// The caller owns the front end, so its records and clock can still be read after the run. A
// failed ASSERT here leaves just this helper, and the calling test goes on.
void Run_Fades(HeadlessFrontEnd& front_end, const std::function<void()>& body) {
    platform::ProgramResult result = front_end.Run(body);
    ASSERT_EQ(result.exit_status, 0);
    ASSERT_FALSE(result.input_exhausted);
}

// ----- the DAC block read and write -----

TEST(PaletteBlocks, ReadAndWriteCoverAll256RegistersInOneCall) {
    HeadlessFrontEnd front_end;
    PaletteTable pattern{};
    // The modulus keeps values in 0 to 63, and i / 3 shifts the pattern from one triple to the
    // next: entry 10 is (70 + 3) % 64 = 9.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = std::uint8_t((i * 7 + i / 3) % 64);
    PaletteTable read{}, after_write{};
    Run_Fades(front_end, [&] {
        Load_Dac(pattern);
        vga::Read_Palette(read);
        // Writing the same values back would prove nothing, as the DAC already holds them; the
        // reversed table shows that the write took effect.
        PaletteTable reversed = pattern;
        std::reverse(reversed.begin(), reversed.end());
        vga::Write_Palette(reversed);
        after_write = Dac();
    });
    EXPECT_EQ(read, pattern);
    PaletteTable reversed = pattern;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(after_write, reversed);
    // The whole table must go out as a single write, and the read must not be recorded as one.
    ASSERT_EQ(front_end.Palette_Writes().size(), 1u);
}

TEST(PaletteBlocks, WithoutADacTheReadLeavesTheTableAsItWas) {
    HeadlessFrontEnd front_end;
    PaletteTable table{};
    // A non-zero fill tells an untouched table from one overwritten with the zeros written below.
    table.fill(17);
    platform::MachineConfig ega;
    ega.adapter = platform::AdapterKind::Ega;
    // Run is called directly here because Run_Fades has no parameter for a machine configuration.
    front_end.Run(
        [&] {
            // Whatever an earlier call left in the buffer must not come back.
            vga::Write_Palette(PaletteTable{});
            vga::Read_Palette(table);
        },
        ega);
    EXPECT_EQ(table, [] {
        PaletteTable t;
        t.fill(17);
        return t;
    }());
}

TEST(PaletteBlocks, StartUpCapturesTheDacAndItsSum) {
    HeadlessFrontEnd front_end;
    const PaletteTable ramp = Ramp_Palette(42);
    unsigned expected_sum = 0;
    for (std::uint8_t v : ramp) expected_sum += v;
    Run_Fades(front_end, [&] {
        // A stale working palette from an earlier run must not survive.
        vga::WorkPalette.fill(1);
        Load_Dac(ramp);
        vga::Palette_Start_Up();
        EXPECT_EQ(vga::SavedPalette, ramp);
        EXPECT_EQ(vga::WorkPalette, ramp);
        EXPECT_EQ(vga::SavedSum, expected_sum);
    });
    // Start-up may only read the DAC; a write here would show on screen and would shift the counts
    // in the fade tests.
    EXPECT_TRUE(front_end.Palette_Writes().empty());
}

// ----- whole fades on the virtual clock -----

TEST(PaletteFade, LargestValue42TakesExactly42StepsOutAnd42In) {
    HeadlessFrontEnd front_end;
    const PaletteTable ramp = Ramp_Palette(42);
    double out_ms = 0, in_ms = 0;
    Run_Fades(front_end, [&] {
        Load_Dac(ramp);
        vga::Palette_Start_Up();
        // The argument is the wait per step in milliseconds. Each step changes a value by at most
        // 1, so the largest value sets the number of steps: 42 steps of 5 ms end at 210 ms.
        vga::Fade_Out(5);
        out_ms = front_end.Now_Ms();
        // The sum reaches 0 exactly when every value is 0, since the values are unsigned.
        EXPECT_EQ(vga::WorkSum, 0);
        vga::Fade_In(5);
        in_ms = front_end.Now_Ms() - out_ms;
        EXPECT_EQ(vga::WorkPalette, ramp);
        EXPECT_EQ(vga::WorkSum, vga::SavedSum);
    });
    const auto& writes = front_end.Palette_Writes();
    // 42 out, 42 in, and the closing write of the saved palette.
    ASSERT_EQ(writes.size(), 42u + 42u + 1u);
    EXPECT_EQ(out_ms, 42 * 5.0);
    EXPECT_EQ(in_ms, 42 * 5.0);
    std::vector<std::uint64_t> expected = Step_Times(0, 42);
    std::vector<std::uint64_t> in_times = Step_Times(42 * 5000, 42);
    expected.insert(expected.end(), in_times.begin(), in_times.end());
    // The closing write follows the last wait, at 2 * 42 * 5 ms = 420 ms, and has no wait of its
    // own.
    expected.push_back(84 * 5000);
    EXPECT_EQ(Write_Times(writes), expected);
    // Step k of the fade-out lowers every value by k, floored at 0 (equal
    // amounts, not proportions); step k of the fade-in raises from 0 by k,
    // capped at the saved value.
    for (int k = 1; k <= 42; ++k) {
        PaletteTable down{}, up{};
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            // The subtraction is done in int, so it can go below 0 before max floors it. A value
            // of 30 at step 35 gives 0 on the way down and 30 on the way up.
            down[i] = std::uint8_t(std::max(0, ramp[i] - k));
            up[i] = std::uint8_t(std::min<int>(ramp[i], k));
        }
        EXPECT_EQ(writes[k - 1].dac, down) << "fade-out step " << k;
        // Fade-in step 1 is record 42, right after the 42 records of the fade-out (0 to 41).
        EXPECT_EQ(writes[41 + k].dac, up) << "fade-in step " << k;
    }
    EXPECT_EQ(writes.back().dac, ramp);
}

TEST(PaletteFade, FullFadeOfTheMode3PaletteTakes63StepsOf5Ms) {
    HeadlessFrontEnd front_end;
    PaletteTable mode_3{};
    double out_ms = 0, in_ms = 0;
    Run_Fades(front_end, [&] {
        // Has to be read before the first fade, which overwrites the DAC.
        mode_3 = Dac();  // as the mode set left it
        vga::Palette_Start_Up();
        vga::Fade_Out(5);
        out_ms = front_end.Now_Ms();
        vga::Fade_In(5);
        in_ms = front_end.Now_Ms() - out_ms;
    });
    // The 63 steps expected below rest on this maximum, so the test stops here if the palette
    // differs.
    ASSERT_EQ(*std::max_element(mode_3.begin(), mode_3.end()), 63);
    EXPECT_EQ(out_ms, 63 * 5.0);
    EXPECT_EQ(in_ms, 63 * 5.0);
    const auto& writes = front_end.Palette_Writes();
    ASSERT_EQ(writes.size(), 63u + 63u + 1u);
    std::vector<std::uint64_t> out_times = Write_Times(writes);
    // Drops the times of the fade-in and the closing write, leaving those of the fade-out.
    out_times.resize(63);
    EXPECT_EQ(out_times, Step_Times(0, 63));
    EXPECT_EQ(writes[62].dac, PaletteTable{});
    EXPECT_EQ(front_end.Final_Display().dac.rgb, mode_3);
}

TEST(PaletteFade, AnAllZeroPaletteWritesOnceAndWaitsOnce) {
    HeadlessFrontEnd front_end;
    std::size_t writes_after_out = 0;
    double out_ms = 0, in_ms = 0;
    Run_Fades(front_end, [&] {
        Load_Dac(PaletteTable{});
        vga::Palette_Start_Up();
        // A step writes and waits before the fade checks whether it is done, so even a black
        // palette costs one write and 5 ms.
        vga::Fade_Out(5);
        out_ms = front_end.Now_Ms();
        writes_after_out = front_end.Palette_Writes().size();
        // The working palette equals the saved one already: one step, then
        // the saved palette once more.
        vga::Fade_In(5);
        in_ms = front_end.Now_Ms() - out_ms;
    });
    EXPECT_EQ(writes_after_out, 1u);
    EXPECT_EQ(out_ms, 5.0);
    EXPECT_EQ(front_end.Palette_Writes().size(), 3u);
    EXPECT_EQ(in_ms, 5.0);
    for (const PaletteRecord& w : front_end.Palette_Writes()) EXPECT_EQ(w.dac, PaletteTable{});
}

TEST(PaletteFade, FadeInOnTheSavedPaletteWritesItTwiceAndWaitsOnce) {
    HeadlessFrontEnd front_end;
    const PaletteTable ramp = Ramp_Palette(30);
    Run_Fades(front_end, [&] {
        Load_Dac(ramp);
        vga::Palette_Start_Up();
        vga::Fade_In(5);
    });
    ASSERT_EQ(front_end.Palette_Writes().size(), 2u);
    // The first write is the single step at 0 and the second is the closing write after its 5 ms
    // wait. No wait follows that one, so the clock stops at 5 ms.
    EXPECT_EQ(Write_Times(front_end.Palette_Writes()), (std::vector<std::uint64_t>{0, 5000}));
    for (const PaletteRecord& w : front_end.Palette_Writes()) EXPECT_EQ(w.dac, ramp);
    EXPECT_EQ(front_end.Now_Ms(), 5.0);
}

// ----- keys during the fades -----

TEST(PaletteFade, AKeyDuringFadeInEndsItAfterTheCurrentStepAndStaysWaiting) {
    // Fade-out of the mode-3 palette: 0..315 ms.  Fade-in steps start at
    // 315, 320, 325, ...; a key at 327 ms arrives during step 3's wait.
    HeadlessFrontEnd front_end;
    front_end.Key_At(327, "x");
    PaletteTable mode_3{};
    bool waiting = false;
    std::uint8_t key = 0;
    double fade_in_end_ms = 0;
    PaletteTable work_after{};
    Run_Fades(front_end, [&] {
        mode_3 = Dac();
        vga::Palette_Start_Up();
        vga::Fade_Out(5);
        vga::Fade_In(5);
        fade_in_end_ms = front_end.Now_Ms();
        // Copied before the run ends, because the closing write sends the saved palette to the DAC
        // and leaves the working palette partly raised.
        work_after = vga::WorkPalette;
        // Asked before Read_Key, which takes the key out. Both checks together show that the fade
        // noticed the key without consuming it.
        waiting = platform::Key_Pressed();
        key = platform::Read_Key();
    });
    const auto& writes = front_end.Palette_Writes();
    ASSERT_EQ(writes.size(), 63u + 3u + 1u);
    // Step 3 starts at 325 ms and keeps its full wait although the key comes at 327, so the
    // fade-in ends at 330 ms, when the closing write is also made.
    EXPECT_EQ(fade_in_end_ms, 315 + 3 * 5.0);
    EXPECT_EQ(writes.back().dac, mode_3);
    EXPECT_EQ(writes.back().time_us, 330000u);
    EXPECT_EQ(front_end.Final_Display().dac.rgb, mode_3);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(key, 'x');
    // The working palette keeps what three steps raised.
    for (std::size_t i = 0; i < mode_3.size(); ++i) {
        ASSERT_EQ(work_after[i], std::min<int>(mode_3[i], 3)) << "value " << i;
    }
}

TEST(PaletteFade, AKeyBeforeOrDuringFadeOutDoesNotShortenItButStopsFadeInAtOnce) {
    // Covers a key already there at the start, one in the first step's wait, one midway and one in
    // the last step, which runs from 310 to 315 ms.
    for (double key_ms : {0.0, 2.0, 100.0, 314.0}) {
        SCOPED_TRACE(key_ms);
        // A new front end for each key time starts the clock and the write records from zero.
        HeadlessFrontEnd front_end;
        front_end.Key_At(key_ms, "Enter");
        double out_ms = 0;
        bool waiting = false;
        Run_Fades(front_end, [&] {
            vga::Palette_Start_Up();
            vga::Fade_Out(5);
            out_ms = front_end.Now_Ms();
            // The key is still waiting when the fade-in starts, yet one step runs first because
            // the key is checked after the step and not before it.
            vga::Fade_In(5);
            waiting = platform::Key_Pressed();
        });
        EXPECT_EQ(out_ms, 63 * 5.0);
        // 63 out, one fade-in step, the saved palette.
        EXPECT_EQ(front_end.Palette_Writes().size(), 63u + 1u + 1u);
        EXPECT_TRUE(waiting);
    }
}

}  // namespace
