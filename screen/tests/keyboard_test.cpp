/*
 * Scripts key and mouse events at virtual times on the headless front end, lets the keyboard
 * service read them inside a run, and checks the codes, the special flag and the time at which a
 * read returns. Most cases go through Read_Codes; tests that must look at the machine between or
 * after reads open their own run. The wait and key hooks that record something write to
 * namespace-scope variables, which a test resets before its run. A module setting has to be made
 * after Keyboard_Start_Up, because start-up puts hooks and thresholds back to their defaults.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/front_ends/headless/headless_front_end.h"
#include "platform/run_time/program.h"
#include "screen/keyboard.h"
#include "screen/video.h"

namespace screen {
namespace {

using platform::HeadlessFrontEnd;

// One returned read. LastKeyWasSpecial is copied along with the code because the next read
// overwrites it.
struct Reading {
    KeyCode code;
    bool special;
    double at_ms;  // virtual time at which the read returned
};

// Starts the video and keyboard services on a fresh machine of Fe, runs
// Setup, then reads up to Count codes.  A read still waiting when the script
// has run out ends the run, so fewer readings come back.
std::vector<Reading> Read_Codes(HeadlessFrontEnd& fe, int count, const std::function<void()>& setup = {}) {
    std::vector<Reading> readings;
    fe.Run([&] {
        Video_Start_Up();
        Keyboard_Start_Up();
        // Setup comes after both start-ups: a hook or threshold set earlier would be undone by
        // Keyboard_Start_Up.
        if (setup) setup();
        for (int i = 0; i < count; ++i) {
            KeyCode code = Read_Key_Code();
            // Stored as soon as the read returns, so the readings made so far survive when the
            // next read ends the run.
            readings.push_back({code, LastKeyWasSpecial, fe.Now_Ms()});
        }
    });
    return readings;
}

// The flag installs a mouse driver; a front end built without options has none.
HeadlessFrontEnd With_Mouse() { return HeadlessFrontEnd(HeadlessFrontEnd::Options{true}); }

// The middle pixel of mouse cell C (cells counted from 0).
int Cell(int c) { return c * 8 + 4; }

// Scan code sent together with the character 'z' as an end marker. Since the character is not 0,
// the read gives 'z'; with character 0 the same scan code would be an extended key and give 128 +
// 0x2C = 172.
constexpr std::uint8_t ScanZ = 0x2C;

// ----- keys -----

// The extended keys that give no code, as a list of their own; every other
// scan code maps.
bool Dropped(int s) {
    // These ranges hold 152 of the 256 scan codes, which leaves the 104 that the mapping test
    // counts. A change here must be matched in that sum.
    return s <= 0x0E || (s >= 0x1A && s <= 0x1D) || (s >= 0x27 && s <= 0x2B) || (s >= 0x33 && s <= 0x3A) || s == 0x45 ||
           s == 0x46 || s == 0x4A || s == 0x4C || s == 0x4E || s >= 0x8D;
}

// Puts 512 keys in one queue at 10 ms and reads them in a single run, so one wrongly dropped or
// wrongly mapped key would put the later reads out of step.
TEST(ReadKeyCode, MapsEveryExtendedScanCodeOrDropsIt) {
    HeadlessFrontEnd fe;
    // Each extended key is followed by a 'z'; a dropped key lets the 'z'
    // through on the same read.
    for (int s = 0; s < 256; ++s) {
        // Character 0 is what makes this an extended key, whose code then comes from the scan
        // code.
        fe.Key_At(10, std::uint8_t(s), 0);
        fe.Key_At(10, ScanZ, 'z');
    }
    std::vector<std::pair<int, Reading>> results;
    fe.Run([&] {
        Video_Start_Up();
        Keyboard_Start_Up();
        for (int s = 0; s < 256; ++s) {
            KeyCode code = Read_Key_Code();
            results.push_back({s, {code, LastKeyWasSpecial, 0}});
            // A mapped key leaves its 'z' in the queue and needs a second read. A dropped key has
            // already used the 'z' up in the first read, so reading again would take the next scan
            // code's key.
            if (!Dropped(s)) {
                KeyCode next = Read_Key_Code();
                EXPECT_EQ(next, 'z') << "after scan code " << s;
            }
        }
    });
    // A run cut short for lack of keys would give fewer results, and the loop below would pass on
    // the remainder alone.
    ASSERT_EQ(results.size(), 256u);
    int mapped = 0;
    for (auto& [s, r] : results) {
        SCOPED_TRACE(testing::Message() << "scan code " << std::hex << s);
        if (Dropped(s)) {
            EXPECT_EQ(r.code, 'z');
            EXPECT_FALSE(r.special);
        } else {
            ++mapped;
            // Two formulas meet at 0x80: 0x7F gives 128 + 127 = 255, then 0x80 starts again at 128
            // + 6 = 134. The ranges overlap, so codes are not unique: 0x0F gives 128 + 15 = 143
            // and 0x89 gives 137 + 6 = 143.
            EXPECT_EQ(r.code, s < 0x80 ? 128 + s : s + 6);
            EXPECT_TRUE(r.special);
        }
    }
    // 0F, 10-19, 1E-26, 2C-32, 3B-44, 47-49, 4B, 4D, 4F-7F, 80-8C.
    EXPECT_EQ(mapped, 1 + 10 + 9 + 7 + 10 + 3 + 1 + 1 + 49 + 13);
}

// Pins the mapping to fixed numbers rather than to the formula of the previous test, and shows
// that the character decides: scan code 0x0F is special 143 with character 0 but plain 9 with
// character 9.
TEST(ReadKeyCode, NamedKeys) {
    struct Case {
        const char* name;
        std::uint8_t scan, character;
        KeyCode code;
        bool special;
    };
    // A character above 127 stays an ordinary code: 0x84 comes back as 132 and not special. The
    // flag is therefore needed to tell typed characters from extended keys in that range.
    const Case cases[] = {
        {"Alt-9", 0x80, 0, 134, true},
        {"F12", 0x86, 0, 140, true},
        {"Ctrl-F11", 0x89, 0, 143, true},
        {"Shift-Tab", 0x0F, 0, 143, true},
        {"Alt-F12", 0x8C, 0, 146, true},
        {"Alt-X", 0x2D, 0, 173, true},
        {"F10", 0x44, 0, 196, true},
        {"Ctrl-Right", 0x74, 0, 244, true},
        {"a-umlaut typed with Alt and the keypad", 0, 0x84, 132, false},
        {"Alt-keypad 128", 0, 0x80, 128, false},
        {"Enter", 0x1C, 13, 13, false},
        {"Tab", 0x0F, 9, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessFrontEnd fe;
        fe.Key_At(10, c.scan, c.character);
        auto r = Read_Codes(fe, 1);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].code, c.code);
        EXPECT_EQ(r[0].special, c.special);
    }
}

// Checks that the front end's key names produce the scan codes behind these numbers, for example
// Ctrl-Left as 128 + 0x73 = 243 and Del as 128 + 0x53 = 211.
TEST(ReadKeyCode, KeyNamesOfTheFrontEndGiveTheSameCodes) {
    HeadlessFrontEnd fe;
    fe.Keys_At(10, {"Alt-9", "F12", "Ctrl-F11", "Shift-Tab", "Ctrl-Left", "Del"});
    auto r = Read_Codes(fe, 6);
    ASSERT_EQ(r.size(), 6u);
    std::vector<int> codes;
    for (auto& x : r) codes.push_back(x.code);
    EXPECT_EQ(codes, (std::vector<int>{134, 140, 143, 143, 243, 211}));
}

// Virtual time of the latest call of the wait hook, -1 until it has been called.
double LastWaitMs = -1;
// Front end whose clock the hook reads. It is not owned and is valid only while the test that set
// it runs, so it must be set before the hook is installed.
HeadlessFrontEnd* WaitFrontEnd = nullptr;

TEST(ReadKeyCode, DroppedKeysAreSkippedAndTheNextKeyIsReadWithoutPollingTheMouse) {
    // The dropped keys come at 10 ms, the mouse leaves the dead zone at
    // 100 ms, the next key comes at 500 ms: the blocking read after a
    // dropped key neither calls WaitHook nor looks at the mouse.
    auto fe = With_Mouse();
    fe.Key_At(10, 0x1A, 0);
    fe.Key_At(10, 0x4C, 0);
    fe.Key_At(10, 0x8D, 0);
    fe.Mouse_To_At(100, Cell(20), Cell(12));
    fe.Key_At(500, 0x10, 'q');
    LastWaitMs = -1;
    WaitFrontEnd = &fe;
    // The hook is installed in the setup so that it outlives the start-up's reset.
    auto r = Read_Codes(fe, 1, [] { WaitHook = [] { LastWaitMs = WaitFrontEnd->Now_Ms(); }; });
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].code, 'q');
    EXPECT_FALSE(r[0].special);
    // Had the mouse been polled, the move at 100 ms would have ended the read with a mouse code.
    EXPECT_EQ(r[0].at_ms, 500);
    // The last hook call was at 10 ms, so the 490 ms until the 'q' passed without one.
    EXPECT_EQ(LastWaitMs, 10);
}

// Number of wait hook calls in the current run.
int WaitPasses = 0;

// Virtual time would reach 10 s even with a busy loop, so the number of hook calls, not the return
// time, is what shows whether the wait blocks. It runs with and without a mouse because polling
// the mouse must not turn the wait into a spin either.
TEST(ReadKeyCode, ALongWaitYieldsToThePlatformInsteadOfSpinning) {
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "with mouse" : "without mouse");
        HeadlessFrontEnd fe(HeadlessFrontEnd::Options{mouse});
        fe.Key_At(10000, 0x11, 'w');
        WaitPasses = 0;
        auto r = Read_Codes(fe, 1, [] { WaitHook = [] { ++WaitPasses; }; });
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].code, 'w');
        EXPECT_EQ(r[0].at_ms, 10000);
        // A handful of passes: the empty polls let the front end block until
        // the key comes, rather than the loop running through 10 s.
        EXPECT_GE(WaitPasses, 1);
        EXPECT_LT(WaitPasses, 10);
    }
}

// ----- mouse -----

TEST(ReadKeyCode, MouseDeadZoneIsMeasuredFromColumn40Row13) {
    // To places the mouse at an absolute pixel; By moves it from wherever the read has parked it,
    // which tests the park position as well.
    enum Move { To, By };
    struct Case {
        const char* name;
        std::int16_t column_threshold;
        Move move;
        int x, y;      // pixels: absolute for To, relative to the park pixel for By
        KeyCode code;  // 0: nothing, the key scripted later comes instead
    };
    // With cells counted from 0, a column is left when below 40 - threshold and right when above
    // 40 + threshold; rows work the same way around 13. Threshold 1 thus keeps columns 39..41 and
    // rows 12..14 still. The park cell (39, 12) is one cell up and left of the centre, hence the
    // uneven distances: 319 - 8 = 311 is in cell 38, but 319 + 16 = 335 is still in cell 41. A row
    // movement wins over a column movement.
    const Case cases[] = {
        {"park cell", 1, To, Cell(39), Cell(12), 0},
        {"row 11 is up", 1, To, Cell(39), Cell(11), MouseCode::Up},
        {"row 12..14 is still", 1, To, Cell(39), Cell(14), 0},
        {"row 13 is still", 1, To, Cell(39), Cell(13), 0},
        {"row 15 is down", 1, To, Cell(39), Cell(15), MouseCode::Down},
        {"row 24 is down", 1, To, Cell(39), Cell(24), MouseCode::Down},
        {"column 38 is left", 1, To, Cell(38), Cell(12), MouseCode::Left},
        {"column 41 is still", 1, To, Cell(41), Cell(12), 0},
        {"column 40 is still", 1, To, Cell(40), Cell(12), 0},
        {"column 42 is right", 1, To, Cell(42), Cell(12), MouseCode::Right},
        {"column 0 is left", 1, To, 0, Cell(12), MouseCode::Left},
        {"down wins over left", 1, To, Cell(30), Cell(15), MouseCode::Down},
        {"up wins over right", 1, To, Cell(50), Cell(11), MouseCode::Up},
        {"up wins over left", 1, To, 0, 0, MouseCode::Up},
        {"threshold 2: column 38 is still", 2, To, Cell(38), Cell(12), 0},
        {"threshold 2: column 37 is left", 2, To, Cell(37), Cell(12), MouseCode::Left},
        {"threshold 2: column 42 is still", 2, To, Cell(42), Cell(12), 0},
        {"threshold 2: column 43 is right", 2, To, Cell(43), Cell(12), MouseCode::Right},
        {"threshold 2: rows keep threshold 1", 2, To, Cell(39), Cell(11), MouseCode::Up},
        // From the park pixel (319, 103): 8 pixels left or up suffice, right
        // and down take 17.
        {"8 pixels left", 1, By, -8, 0, MouseCode::Left},
        {"7 pixels left", 1, By, -7, 0, 0},
        {"16 pixels right", 1, By, 16, 0, 0},
        {"17 pixels right", 1, By, 17, 0, MouseCode::Right},
        {"8 pixels up", 1, By, 0, -8, MouseCode::Up},
        {"16 pixels down", 1, By, 0, 16, 0},
        {"17 pixels down", 1, By, 0, 17, MouseCode::Down},
    };
    // Static, so the setup lambda can use it without capturing it.
    static std::int16_t threshold;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fe = With_Mouse();
        if (c.move == To)
            fe.Mouse_To_At(10, c.x, c.y);
        else
            fe.Mouse_Move_At(10, c.x, c.y);
        // Comes long after the move, so a 'z' as the first code proves that the move gave nothing.
        fe.Key_At(1000, ScanZ, 'z');
        threshold = c.column_threshold;
        auto r = Read_Codes(fe, 1, [] { MouseColumnThreshold = threshold; });
        ASSERT_EQ(r.size(), 1u);
        if (c.code != 0) {
            EXPECT_EQ(r[0].code, c.code);
            EXPECT_TRUE(r[0].special);
            // A movement without a button returns at once, without the 200 ms wait of a click.
            EXPECT_EQ(r[0].at_ms, 10);
        } else {
            EXPECT_EQ(r[0].code, 'z');
            EXPECT_FALSE(r[0].special);
        }
    }
}

// Key and displacement arrive together at 10 ms. The mouse is looked at first, and the key must
// stay queued rather than be lost.
TEST(ReadKeyCode, KeyTypedWhileTheMouseIsDisplacedWaitsForTheNextRead) {
    auto fe = With_Mouse();
    fe.Mouse_To_At(10, Cell(30), Cell(12));
    fe.Key_At(10, 0x25, 'k');
    auto r = Read_Codes(fe, 3);
    // The second read parks the mouse again, so the displacement gives one
    // code only, and then the script runs out.
    ASSERT_EQ(r.size(), 2u);
    // Cell 30 is below 39, the left edge of the dead zone.
    EXPECT_EQ(r[0].code, MouseCode::Left);
    EXPECT_TRUE(r[0].special);
    EXPECT_EQ(r[1].code, 'k');
    EXPECT_FALSE(r[1].special);
    // Virtual time has not moved on: the key was already waiting when the second read began.
    EXPECT_EQ(r[1].at_ms, 10);
}

// Outside the dead zone the position decides the code, but the click still costs its wait and its
// presses are cleared, so they cannot turn up later as a button code.
TEST(ReadKeyCode, ClickBeyondTheDeadZoneIsConsumedAndGivesTheMovement) {
    auto fe = With_Mouse();
    fe.Mouse_To_At(10, Cell(45), Cell(12));
    // Two clicks, the second inside the 200 ms wait of the first.
    fe.Mouse_Buttons_At(10, true, false);
    fe.Mouse_Buttons_At(50, false, false);
    fe.Mouse_Buttons_At(100, true, false);
    fe.Mouse_Buttons_At(150, false, false);
    // Starts as true so that a run ending before the check fails the test.
    bool pending_after = true;
    std::vector<Reading> r;
    // Runs without Read_Codes because the press count has to be asked for after the read while the
    // machine is still running.
    fe.Run([&] {
        Video_Start_Up();
        Keyboard_Start_Up();
        KeyCode code = Read_Key_Code();
        r.push_back({code, LastKeyWasSpecial, fe.Now_Ms()});
        pending_after = Button_Press_Pending(0);
    });
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].code, MouseCode::Right);
    EXPECT_TRUE(r[0].special);
    EXPECT_EQ(r[0].at_ms, 210);  // after the 200 ms click wait
    EXPECT_FALSE(pending_after) << "the press count was not drained";
}

// Without movement the button gives the code, and pressing both together gives none.
TEST(ReadKeyCode, ButtonsInTheDeadZone) {
    struct Case {
        const char* name;
        bool left, right;
        std::vector<KeyCode> codes;  // then a 'z' at 1000 ms
    };
    const Case cases[] = {
        {"left click", true, false, {MouseCode::LeftButton, 'z'}},
        {"right click", false, true, {MouseCode::RightButton, 'z'}},
        {"both buttons give nothing", true, true, {'z'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fe = With_Mouse();
        fe.Mouse_Buttons_At(10, c.left, c.right);
        fe.Mouse_Buttons_At(60, false, false);
        fe.Key_At(1000, ScanZ, 'z');
        // Asks for one reading more than the longest expected list, so a surplus code shows up as
        // a wrong size.
        auto r = Read_Codes(fe, 3);
        ASSERT_EQ(r.size(), c.codes.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].code, c.codes[i]);
            EXPECT_EQ(r[i].special, c.codes[i] != 'z');
        }
        // A click takes 10 + 200 = 210 ms although the button is released at 60 ms.
        if (c.codes.size() == 2) {
            EXPECT_EQ(r[0].at_ms, 210);
        }
        EXPECT_EQ(r.back().at_ms, 1000);
    }
}

// The button is never released, so reads go on succeeding after the last scripted event. They
// return at 210, 410, 610, 810 and 1010 ms: each read makes one 200 ms wait.
TEST(ReadKeyCode, HeldButtonRepeatsAboutEvery200Ms) {
    for (bool left : {true, false}) {
        SCOPED_TRACE(left ? "left" : "right");
        auto fe = With_Mouse();
        fe.Mouse_Buttons_At(10, left, !left);
        auto r = Read_Codes(fe, 5);
        ASSERT_EQ(r.size(), 5u);
        for (std::size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(r[i].code, left ? MouseCode::LeftButton : MouseCode::RightButton);
            EXPECT_TRUE(r[i].special);
            EXPECT_EQ(r[i].at_ms, 210 + 200.0 * double(i));
        }
    }
}

// The scripted move and clicks would give codes if a driver were present. Two readings are asked
// for and one comes back, the key at 1000 ms.
TEST(ReadKeyCode, WithoutAMouseDriverOnlyTheKeyboardCounts) {
    HeadlessFrontEnd fe;
    fe.Mouse_To_At(10, 0, 0);
    fe.Mouse_Buttons_At(20, true, false);
    fe.Mouse_Buttons_At(30, true, true);
    fe.Key_At(1000, ScanZ, 'z');
    bool present = true;
    // The setup is used here to look at MousePresent once start-up has set it.
    auto r = Read_Codes(fe, 2, [&] { present = MousePresent; });
    EXPECT_FALSE(present);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].code, 'z');
    EXPECT_EQ(r[0].at_ms, 1000);
}

// Detection needs more than the front end having a mouse: the interrupt vector must be non-nil and
// must not point at a bare IRET.
TEST(DetectMouse, FollowsTheVectorOfInterrupt33h) {
    enum Vector { Driver, Nil, Iret };
    struct Case {
        const char* name;
        bool front_end_mouse;
        Vector vector;
        bool present;
    };
    const Case cases[] = {
        {"driver installed", true, Driver, true},
        {"nil vector", true, Nil, false},
        {"vector at an IRET", true, Iret, false},
        {"no driver", false, Driver, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessFrontEnd fe(HeadlessFrontEnd::Options{c.front_end_mouse});
        // Both start as the opposite of the expected value, so a run that never reaches the checks
        // fails.
        bool present = !c.present, after_start_up = !c.present;
        fe.Run([&] {
            platform::Machine& m = platform::The_Machine();
            if (c.vector == Nil) {
                // A vector takes four bytes, so interrupt 33h lies at 0x33 * 4 = 0xCC, the offset
                // word first and the segment word at 0xCE.
                m.Poke_Word(0, 0xCC, 0);
                m.Poke_Word(0, 0xCE, 0);
            } else if (c.vector == Iret) {
                // 0xCF is the IRET opcode. It is put at 0050:0010 and the vector is pointed there,
                // which imitates a handler that just returns.
                m.Poke(0x0050, 0x10, 0xCF);
                m.Poke_Word(0, 0xCC, 0x10);
                m.Poke_Word(0, 0xCE, 0x0050);
            }
            present = Detect_Mouse();
            // Start-up must reach the same answer as the direct call, so the vector has to be
            // changed before it.
            Keyboard_Start_Up();
            after_start_up = MousePresent;
        });
        EXPECT_EQ(present, c.present);
        EXPECT_EQ(after_start_up, c.present);
    }
}

// Changes the hooks, thresholds and flag after a first start-up and expects a second one to
// restore them.
TEST(KeyboardStartUp, ResetsTheModuleState) {
    for (bool mouse : {false, true}) {
        SCOPED_TRACE(mouse ? "with mouse" : "without mouse");
        HeadlessFrontEnd fe(HeadlessFrontEnd::Options{mouse});
        fe.Key_At(10, 0x1E, 'a');
        std::vector<Reading> r;
        std::int16_t row = -1, column = -1;
        bool special = true;
        fe.Run([&] {
            Keyboard_Start_Up();
            Set_Key_Hook([](KeyCode& k) { k = 'x'; });
            // If this hook survived, waiting for the key at 10 ms would end the program with
            // status 3, which the exit status check at the end would show.
            WaitHook = [] { platform::Halt(3); };
            MouseColumnThreshold = 2;
            MouseRowThreshold = 7;
            LastKeyWasSpecial = true;
            Keyboard_Start_Up();
            row = MouseRowThreshold;
            column = MouseColumnThreshold;
            special = LastKeyWasSpecial;
            KeyCode code = Read_Key_Code();
            r.push_back({code, LastKeyWasSpecial, fe.Now_Ms()});
        });
        // The default thresholds depend on the mouse: 1 with a driver, 0 without.
        EXPECT_EQ(row, mouse ? 1 : 0);
        EXPECT_EQ(column, mouse ? 1 : 0);
        EXPECT_FALSE(special);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].code, 'a');  // hook and wait hook back to doing nothing
        EXPECT_EQ(fe.Exit_Status(), 0);
    }
}

// ----- the key hook -----

std::vector<KeyCode> Seen;

// The hook must be called once for a returned code, in the same order. Scan code 0x2D appears
// twice, as the character 'x' and, with character 0, as 128 + 45 = 173.
TEST(KeyHook, SeesEveryReturnedCodeMouseCodesIncluded) {
    auto fe = With_Mouse();
    fe.Key_At(10, 0x2D, 'x');
    fe.Key_At(20, 0x1A, 0);  // dropped: the hook never sees it
    fe.Key_At(20, 0x2D, 0);  // Alt-X
    fe.Mouse_To_At(30, Cell(20), Cell(12));
    // By 300 ms a later read has parked the mouse again, so the click falls in the dead zone and
    // gives the button code.
    fe.Mouse_Buttons_At(300, false, true);
    fe.Mouse_Buttons_At(350, false, false);
    Seen.clear();
    auto r = Read_Codes(fe, 5, [] { Set_Key_Hook([](KeyCode& k) { Seen.push_back(k); }); });
    std::vector<KeyCode> returned;
    for (auto& x : r) returned.push_back(x.code);
    EXPECT_EQ(returned, (std::vector<KeyCode>{'x', 173, MouseCode::Left, MouseCode::RightButton}));
    EXPECT_EQ(Seen, returned);
}

// The hook gets the code by reference and what it leaves there is what the read returns, for mouse
// codes too: \"abc\" becomes b, b, c and the click becomes 13.
TEST(KeyHook, CanReplaceTheCode) {
    auto fe = With_Mouse();
    fe.Text_At(10, "abc");
    fe.Mouse_Buttons_At(20, true, false);
    fe.Mouse_Buttons_At(30, false, false);
    auto r = Read_Codes(fe, 4, [] {
        Set_Key_Hook([](KeyCode& k) {
            if (k == 'a') k = 'b';
            if (k == MouseCode::LeftButton) k = 13;
        });
    });
    std::vector<KeyCode> returned;
    for (auto& x : r) returned.push_back(x.code);
    EXPECT_EQ(returned, (std::vector<KeyCode>{'b', 'b', 'c', 13}));
}

// Setting a hook replaces the previous one instead of chaining to it, so the second 'a' reaches
// the new hook as 'a' and not as '1'.
TEST(KeyHook, OneHookAtATime) {
    HeadlessFrontEnd fe;
    fe.Text_At(10, "aa");
    Seen.clear();
    std::vector<Reading> r;
    fe.Run([&] {
        Keyboard_Start_Up();
        Set_Key_Hook([](KeyCode& k) { k = '1'; });
        // The flag and the time are fillers; this test compares codes only.
        r.push_back({Read_Key_Code(), false, 0});
        Set_Key_Hook([](KeyCode& k) { Seen.push_back(k); });
        r.push_back({Read_Key_Code(), false, 0});
    });
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].code, '1');
    EXPECT_EQ(r[1].code, 'a');  // the first hook is gone
    EXPECT_EQ(Seen, std::vector<KeyCode>{'a'});
}

}  // namespace
}  // namespace screen
