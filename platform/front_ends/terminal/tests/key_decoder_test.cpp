// The decoder against the bytes real terminals send.
#include "platform/front_ends/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_support/terminal_keys.h"

namespace platform::terminal {
namespace {

// Checks the decoder against literal byte strings and the exact events they must give. Bytes go in
// through Feed with an arrival time, events come out through Take with the current time, and the
// tests choose both, so none of them sleeps. Tables of independent cases mostly run through
// Decode, which makes a new decoder per case and also lets the escape wait pass. Tests about
// timing, split reads, held mouse buttons or expected replies drive a KeyDecoder by hand, because
// there the state kept between calls is what is tested.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Everything the bytes decode to, fed at time 0 and then given the time
// for an unfinished sequence to be flushed.
std::vector<InputEvent> Decode(std::string_view text, Modifiers held = {}) {
    // The held modifiers apply to the whole text, since it is fed in one read. The result does not
    // show which events needed the wait; a test that cares has to call Take itself.
    KeyDecoder decoder;
    decoder.Feed(Bytes(text), 0, held);
    std::vector<InputEvent> events = decoder.Take(0);
    for (auto& e : decoder.Take(kEscapeTimeoutMs)) events.push_back(std::move(e));
    return events;
}

// What Decoder gives for Text, fed in one read or a byte at a time, and
// after the escape wait.
std::vector<InputEvent> Feed_All(KeyDecoder& decoder, std::string_view text, bool bytewise) {
    std::vector<InputEvent> events;
    // The clock stays at 0, so feeding byte by byte cannot time a sequence out. Empty text skips
    // the loop, whose step would otherwise be 0.
    for (std::size_t i = 0; i < text.size(); i += bytewise ? 1 : text.size()) {
        decoder.Feed(Bytes(text.substr(i, bytewise ? 1 : text.size())), 0);
        for (InputEvent& e : decoder.Take(0)) events.push_back(e);
    }
    for (InputEvent& e : decoder.Take(kEscapeTimeoutMs)) events.push_back(e);
    return events;
}

// A BIOS keystroke word has the scan code in its high byte and the character in its low byte:
// 0x1E61 is scan code 0x1E with 'a' (0x61). The low byte is 0 for keys without a character, such
// as 0x3B00 for F1.
InputEvent Word(std::uint16_t bios) {
    return InputEvent::Key(static_cast<std::uint8_t>(bios >> 8), static_cast<std::uint8_t>(bios & 0xFF));
}

std::vector<KeyCase> All_Keys() {
    std::vector<KeyCase> all = Text_Keys();
    all.insert(all.end(), Sequence_Keys().begin(), Sequence_Keys().end());
    return all;
}

std::string Label(const KeyCase& c) { return std::string(c.terminal) + " " + c.key; }

// Each key at once, with no wait, except a bare Esc, which only the wait
// can tell from the start of a sequence.
TEST(KeyDecoderTerminals, EveryKeyGivesItsBiosWord) {
    for (const KeyCase& c : All_Keys()) {
        SCOPED_TRACE(Label(c));
        KeyDecoder decoder;
        decoder.Feed(Bytes(c.bytes), 1000, c.held);
        std::vector<InputEvent> events = decoder.Take(1000);
        const bool bare_escape = c.bytes == ESC;
        // Checked at the arrival time itself, so a key that came out only after the wait would
        // fail here, and so would an Esc that came out before it.
        EXPECT_EQ(events.empty(), bare_escape);
        if (bare_escape) events = decoder.Take(1000 + kEscapeTimeoutMs);
        EXPECT_EQ(events, std::vector{Word(c.bios)});
        EXPECT_FALSE(decoder.Pending_Timeout());
    }
}

TEST(KeyDecoderTerminals, KeysArrivingOneByteAtATimeDecodeTheSame) {
    for (const KeyCase& c : All_Keys()) {
        if (c.bytes == ESC) continue;
        SCOPED_TRACE(Label(c));
        KeyDecoder decoder;
        std::vector<InputEvent> events;
        for (char b : c.bytes) {
            // The Take after each byte shows that no prefix of a key gives an event of its own, as
            // it would add to the expected single word. The view points at the loop's own copy of
            // the byte and is valid for this Feed only.
            decoder.Feed(Bytes(std::string_view(&b, 1)), 7, c.held);
            for (auto& e : decoder.Take(7)) events.push_back(std::move(e));
        }
        EXPECT_EQ(events, std::vector{Word(c.bios)});
    }
}

TEST(KeyDecoderTerminals, OneReadHoldingManyKeysGivesThemInOrder) {
    std::string stream;
    std::vector<InputEvent> expected;
    for (const KeyCase& c : All_Keys()) {
        // An Esc in mid-stream would join the bytes after it, as ESC x does to make Alt-X. Cases
        // with held modifiers are dropped because Decode gives one setting, here none, to the
        // whole stream.
        if (c.bytes == ESC || c.held.ctrl || c.held.alt || c.held.shift) continue;
        stream += c.bytes;
        expected.push_back(Word(c.bios));
    }
    stream += ESC;  // a bare Esc last of all: the wait makes it a key
    expected.push_back(Word(0x011B));
    EXPECT_EQ(Decode(stream), expected);
}

// bytes is a std::string so that a case can hold a NUL byte, as Ctrl-Space does. An empty events
// list means the bytes must be swallowed without a trace.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<InputEvent> events;
};

// Decode makes a new decoder for each case, so the order of the cases does not matter and nothing
// carries over. Steps that build on each other need a loop around one decoder, as in the mouse
// test.
void Expect_Cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.bytes), c.events);
    }
}

// Each modifier has its own block of scan codes: F1 is 0x54 with Shift, 0x5E with Ctrl and 0x68
// with Alt, and F5 with Shift is four further on, 0x58. F11 and F12 lie apart, from 0x87 to 0x8C
// for the modified forms. With several modifiers held one wins, Alt before Ctrl before Shift.
// Shift alone leaves the arrows as they are.
TEST(KeyDecoderKeys, ModifiedKeysFollowTheBiosTable) {
    // The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4, so 5 is Ctrl, 6 is Ctrl-Shift
    // and 7 is Ctrl-Alt. rxvt marks modifiers by the final byte instead: $ for Shift, ^ for Ctrl,
    // @ for both. In kitty's form the first number is the key's code point, 97 for 'a', and a :3
    // after the modifier marks a release. Ctrl-Space is built with std::string(1, '\0') because a
    // "\0" literal would convert to an empty string.
    Expect_Cases({
        {"xterm Shift-F1", CSI "1;2P", {Word(0x5400)}},
        {"xterm Ctrl-F1", CSI "1;5P", {Word(0x5E00)}},
        {"xterm Alt-F1", CSI "1;3P", {Word(0x6800)}},
        {"xterm Shift-F5", CSI "15;2~", {Word(0x5800)}},
        {"xterm Alt-F10", CSI "21;3~", {Word(0x7100)}},
        {"xterm Shift-F12", CSI "24;2~", {Word(0x8800)}},
        {"xterm Ctrl-F12", CSI "24;5~", {Word(0x8A00)}},
        {"xterm Alt-F11", CSI "23;3~", {Word(0x8B00)}},
        {"xterm Ctrl-Alt-F12: Alt wins", CSI "24;7~", {Word(0x8C00)}},
        {"xterm Ctrl-Shift-F11: Ctrl wins", CSI "23;6~", {Word(0x8900)}},
        {"xterm Ctrl-F3, not a cursor report", CSI "1;5R", {Word(0x6000)}},
        {"xterm Ctrl-Home", CSI "1;5H", {Word(0x7700)}},
        {"xterm Ctrl-End", CSI "1;5F", {Word(0x7500)}},
        {"xterm Ctrl-PgUp", CSI "5;5~", {Word(0x8400)}},
        {"xterm Ctrl-PgDn", CSI "6;5~", {Word(0x7600)}},
        {"xterm Shift-Up is Up", CSI "1;2A", {Word(0x4800)}},
        {"xterm Alt-Up", CSI "1;3A", {Word(0x9800)}},
        {"xterm Ctrl-Up", CSI "1;5A", {Word(0x8D00)}},
        {"xterm Ctrl-Del", CSI "3;5~", {Word(0x9300)}},
        {"old xterm Ctrl-Left", SS3 "5D", {Word(0x7300)}},
        {"rxvt Shift-F3 (F13)", CSI "25~", {Word(0x5600)}},
        {"rxvt Shift-F10 (F20)", CSI "34~", {Word(0x5D00)}},
        {"rxvt Shift-F11", CSI "23$", {Word(0x8700)}},
        {"rxvt Ctrl-F1", CSI "11^", {Word(0x5E00)}},
        {"rxvt Ctrl-Shift-F11", CSI "23@", {Word(0x8900)}},
        {"rxvt Shift-Up", CSI "a", {Word(0x4800)}},
        {"rxvt Ctrl-Up", SS3 "a", {Word(0x8D00)}},
        {"rxvt Ctrl-Down", SS3 "b", {Word(0x9100)}},
        {"rxvt Alt-Up", ESC CSI "A", {Word(0x9800)}},
        {"rxvt Alt-F1", ESC CSI "11~", {Word(0x6800)}},
        {"Alt-Enter", ESC "\r", {Word(0x1C00)}},
        {"Alt-Backspace", ESC "\x7f", {Word(0x0E00)}},
        {"Alt-1", ESC "1", {Word(0x7800)}},
        {"Alt-0", ESC "0", {Word(0x8100)}},
        {"Alt--", ESC "-", {Word(0x8200)}},
        {"Alt-=", ESC "=", {Word(0x8300)}},
        {"Alt-Space", ESC " ", {Word(0x3920)}},
        {"Alt-[: ESC [ and nothing after the wait", ESC "[", {Word(0x1A00)}},
        {"Alt-Shift-O: ESC O and nothing after the wait", ESC "O", {Word(0x1800)}},
        {"kitty Ctrl-A", CSI "97;5u", {Word(0x1E01)}},
        {"kitty Shift-a", CSI "97;2u", {Word(0x1E41)}},
        {"kitty Ctrl-Enter", CSI "13;5u", {Word(0x1C0A)}},
        {"kitty Alt-Esc", CSI "27;3u", {Word(0x0100)}},
        {"kitty keypad 0", CSI "57399u", {Word(0x5230)}},
        {"kitty keypad Enter", CSI "57414u", {Word(0x1C0D)}},
        {"kitty keypad Home", CSI "57423u", {Word(0x4700)}},
        {"kitty Left Shift alone: nothing", CSI "57441;2u", {}},
        {"kitty key release: nothing", CSI "120;3:3u", {}},
        {"modifyOtherKeys Ctrl-A", CSI "27;5;97~", {Word(0x1E01)}},
        {"keypad 0, application mode", SS3 "p", {Word(0x5230)}},
        {"keypad 9, application mode", SS3 "y", {Word(0x4939)}},
        {"keypad Enter, application mode", SS3 "M", {Word(0x1C0D)}},
        {"keypad minus, application mode", SS3 "m", {Word(0x4A2D)}},
        {"Ctrl-Space", std::string(1, '\0'), {Word(0x0300)}},
        {"Ctrl-]", "\x1d", {Word(0x1B1D)}},
        {"Ctrl-\\", "\x1c", {Word(0x2B1C)}},
    });
}

TEST(KeyDecoderKeys, CtrlCInEveryFormIsCtrlBreak) {
    // Code point 99 is 'c', and Shift beside Ctrl makes no difference. With modifier 7 Alt is held
    // as well and wins, so the result is the plain Alt-C word 0x2E00 and no break. An Esc directly
    // before byte 03h does not turn it into an Alt key: both events come out, Esc first.
    Expect_Cases({
        {"byte 03h", "\x03", {InputEvent::Break()}},
        {"kitty", CSI "99;5u", {InputEvent::Break()}},
        {"kitty with Shift", CSI "99;6u", {InputEvent::Break()}},
        {"modifyOtherKeys 2", CSI "27;5;99~", {InputEvent::Break()}},
        {"Esc, then Ctrl-C", ESC "\x03", {Word(0x011B), InputEvent::Break()}},
        {"kitty Ctrl-Alt-C is Alt-C", CSI "99;7u", {Word(0x2E00)}},
    });
}

TEST(KeyDecoderText, Utf8MapsBackToCodePage437) {
    // A character beyond ASCII gets scan code 0 and its code page 437 byte: C3 A4 is U+00E4, which
    // is 0x84 there, so the word is 0x0084. One the code page lacks gives a Bell carrying its code
    // point, as E2 82 AC gives 0x20AC. Bytes that are not valid UTF-8 are read as Latin-1 one at a
    // time, so C0 AF gives two bells. Literals such as "\xe4" "b" are in two parts because a hex
    // escape would take the b as another digit.
    Expect_Cases({
        {"a umlaut", "\xc3\xa4", {Word(0x0084)}},
        {"e acute", "\xc3\xa9", {Word(0x0082)}},
        {"A umlaut", "\xc3\x84", {Word(0x008E)}},
        {"sharp s", "\xc3\x9f", {Word(0x00E1)}},
        {"n tilde", "\xc3\xb1", {Word(0x00A4)}},
        {"pound", "\xc2\xa3", {Word(0x009C)}},
        {"light shade", "\xe2\x96\x91", {Word(0x00B0)}},
        {"full block", "\xe2\x96\x88", {Word(0x00DB)}},
        {"box horizontal", "\xe2\x94\x80", {Word(0x00C4)}},
        {"box vertical", "\xe2\x94\x82", {Word(0x00B3)}},
        {"box double top left", "\xe2\x95\x94", {Word(0x00C9)}},
        {"smiley glyph", "\xe2\x98\xba", {Word(0x0001)}},
        {"heart glyph", "\xe2\x99\xa5", {Word(0x0003)}},
        {"down triangle glyph", "\xe2\x96\xbc", {Word(0x001F)}},
        {"house glyph", "\xe2\x8c\x82", {Word(0x007F)}},
        {"no-break space", "\xc2\xa0", {Word(0x00FF)}},
        {"Alt with a letter that has no key: the letter", ESC "\xc3\xa4", {Word(0x0084)}},
        {"o slash (xterm's 8-bit Alt-x) has no code", "\xc3\xb8", {InputEvent::Bell(0x00F8)}},
        {"euro sign", "\xe2\x82\xac", {InputEvent::Bell(0x20AC)}},
        {"four-byte emoji", "\xf0\x9f\x98\x80", {InputEvent::Bell(0x1F600)}},
        {"text then a key",
         "\xc3\xa4"
         "b" CSI "A",
         {Word(0x0084), Word(0x3062), Word(0x4800)}},
        {"Latin-1 byte, not UTF-8",
         "\xe4"
         "b",
         {Word(0x0084), Word(0x3062)}},
        {"stray continuation byte: nothing",
         "\x85"
         "b",
         {Word(0x3062)}},
        {"overlong slash is not UTF-8: Latin-1",
         "\xc0\xaf"
         "b",
         {InputEvent::Bell(0xC0), InputEvent::Bell(0xAF), Word(0x3062)}},
    });
}

TEST(KeyDecoderText, Utf8SplitAcrossReadsIsOneCharacter) {
    KeyDecoder decoder;
    decoder.Feed(Bytes("\xe2"), 0);
    decoder.Feed(Bytes("\x96"), 5);
    // Two of the three bytes are here, and the unfinished character must stay held and not come
    // out as Latin-1. The third byte completes U+2591, the light shade, 0xB0 in the code page.
    EXPECT_TRUE(decoder.Take(10).empty());
    decoder.Feed(Bytes("\x91"), 10);
    EXPECT_EQ(decoder.Take(10), std::vector{Word(0x00B0)});
}

// The virtual time passed in is the only clock.
TEST(KeyDecoderTimeout, BareEscBecomesAKeyAfterTheWait) {
    KeyDecoder decoder;
    decoder.Feed(Bytes(ESC), 100);
    EXPECT_EQ(decoder.Pending_Timeout(), 100 + kEscapeTimeoutMs);
    EXPECT_TRUE(decoder.Take(100).empty());
    // The deadline is exact: nothing one millisecond before it, the key at it. The Takes that
    // return nothing must not push it back.
    EXPECT_TRUE(decoder.Take(100 + kEscapeTimeoutMs - 1).empty());
    EXPECT_EQ(decoder.Take(100 + kEscapeTimeoutMs), std::vector{Word(0x011B)});
    EXPECT_FALSE(decoder.Pending_Timeout());
}

TEST(KeyDecoderTimeout, EscAndALetterWithinTheWaitAreAlt) {
    KeyDecoder decoder;
    decoder.Feed(Bytes(ESC), 0);
    decoder.Feed(Bytes("x"), kEscapeTimeoutMs - 1);
    // Alt with a letter has a low byte of 0, so 0x2D00 is Alt-X while the plain letter is 0x2D78.
    EXPECT_EQ(decoder.Take(kEscapeTimeoutMs - 1), std::vector{Word(0x2D00)});
}

TEST(KeyDecoderTimeout, ALetterAfterTheWaitIsItsOwnKey) {
    KeyDecoder decoder;
    decoder.Feed(Bytes(ESC), 0);
    // This Take, with no new bytes read, is what settles the Esc as a key. Without it the x would
    // still join the Esc however late it came, as the test of late reads below shows.
    EXPECT_EQ(decoder.Take(kEscapeTimeoutMs), std::vector{Word(0x011B)});
    decoder.Feed(Bytes("x"), kEscapeTimeoutMs);
    EXPECT_EQ(decoder.Take(kEscapeTimeoutMs), std::vector{Word(0x2D78)});
}

// The wait counts from when bytes arrive, and bytes read together arrived
// together: a program busy for a while (a long frame written) reads the
// rest of a sequence late, and it still belongs to the Esc before it.
// Only a Take with nothing new read times a lone Esc out.
TEST(KeyDecoderTimeout, TheRestOfASequenceReadLateStillCompletesIt) {
    struct Case {
        const char* first;
        const char* rest;
        std::vector<InputEvent> expected;
    };
    const std::vector<Case> cases = {
        {ESC, "[A", {Word(0x4800)}}, {ESC "[", "A", {Word(0x4800)}}, {ESC "[1;5", "D", {Word(0x7300)}},
        {ESC, "OP", {Word(0x3B00)}}, {ESC, "x", {Word(0x2D00)}},
    };
    for (const Case& c : cases) {
        // Runs from exactly the wait to far beyond it. The casts give the braced list a single
        // element type, which a range-for over it needs.
        for (std::uint64_t delay : {kEscapeTimeoutMs, std::uint64_t(200), std::uint64_t(5000)}) {
            KeyDecoder decoder;
            decoder.Feed(Bytes(c.first), 1000);
            // No Take stands between the two Feeds, so the decoder has had no occasion to flush.
            // If Feed expired old bytes by itself, a slow program would see an Esc and stray
            // letters in place of an arrow key.
            decoder.Feed(Bytes(c.rest), 1000 + delay);
            EXPECT_EQ(decoder.Take(1000 + delay), c.expected) << c.rest << " after " << delay;
            EXPECT_FALSE(decoder.Pending_Timeout());
        }
    }
}

TEST(KeyDecoderTimeout, TheWaitCountsFromTheLastByte) {
    KeyDecoder decoder;
    decoder.Feed(Bytes(CSI "1"), 0);
    decoder.Feed(Bytes(";5"), 20);
    // The second read moved the deadline from 0 + kEscapeTimeoutMs to 20 + kEscapeTimeoutMs, so a
    // sequence trickling in over a slow line is not cut off while bytes still come.
    EXPECT_EQ(decoder.Pending_Timeout(), 20 + kEscapeTimeoutMs);
    EXPECT_TRUE(decoder.Take(40).empty());
    decoder.Feed(Bytes("D"), 40);
    EXPECT_EQ(decoder.Take(40), std::vector{Word(0x7300)});
}

TEST(KeyDecoderTimeout, TruncatedSequenceBecomesEscAndWhatFollowsDecodesRight) {
    KeyDecoder decoder;
    decoder.Feed(Bytes(CSI "24;"), 0);
    // One Esc stands for the whole fragment: the [24; after it is dropped and not typed as text.
    // Nothing of it may stay behind, or the next sequence would get wrong parameters; it must give
    // 0x8C00, Alt-F12.
    EXPECT_EQ(decoder.Take(kEscapeTimeoutMs), std::vector{Word(0x011B)});
    decoder.Feed(Bytes(CSI "24;3~"), 100);
    EXPECT_EQ(decoder.Take(100), std::vector{Word(0x8C00)});
}

TEST(KeyDecoderTimeout, EscOAndEscBracketAloneAreAltKeysOnlyAfterTheWait) {
    KeyDecoder decoder;
    decoder.Feed(Bytes(ESC "O"), 0);
    EXPECT_TRUE(decoder.Take(kEscapeTimeoutMs - 1).empty()) << "still the start of SS3";
    // ESC O and ESC [ with nothing after them are real Alt keys, so they give those and not the
    // Esc that a fragment with parameters gives.
    EXPECT_EQ(decoder.Take(kEscapeTimeoutMs), std::vector{Word(0x1800)});
    decoder.Feed(Bytes(ESC "["), 100);
    decoder.Feed(Bytes("A"), 110);
    EXPECT_EQ(decoder.Take(110), std::vector{Word(0x4800)}) << "a sequence within the wait";
    decoder.Feed(Bytes(ESC "["), 200);
    EXPECT_EQ(decoder.Take(200 + kEscapeTimeoutMs), std::vector{Word(0x1A00)});
    decoder.Feed(Bytes("x"), 200 + kEscapeTimeoutMs);
    // After the flush the x is a plain letter; were the CSI still open, x would be its final byte
    // and vanish with it.
    EXPECT_EQ(decoder.Take(200 + kEscapeTimeoutMs), std::vector{Word(0x2D78)});
}

TEST(KeyDecoderTimeout, TwoBareEscsAreTwoKeys) {
    // The pair does not become Alt-Esc, which kitty's form gives as 0x0100. A second ESC can also
    // begin an rxvt Alt key, as ESC CSI A gives Alt-Up.
    EXPECT_EQ(Decode(ESC ESC), (std::vector{Word(0x011B), Word(0x011B)}));
}

TEST(KeyDecoderTimeout, UnfinishedUtf8IsReadAsLatin1AfterTheWait) {
    KeyDecoder decoder;
    decoder.Feed(Bytes("\xe4"), 0);  // a in an 8-bit locale, or the start of UTF-8
    EXPECT_TRUE(decoder.Take(0).empty());
    // E4 announces a three-byte UTF-8 character, so it has to wait; alone it is U+00E4 and gives
    // the same word as C3 A4.
    EXPECT_EQ(decoder.Take(kEscapeTimeoutMs), std::vector{Word(0x0084)});
}

TEST(KeyDecoderTimeout, KittyEscNeedsNoWait) {
    KeyDecoder decoder;
    decoder.Feed(Bytes(CSI "27u"), 0);
    // The final u ends the sequence, so nothing about this Esc is in doubt and it comes out at its
    // arrival time.
    EXPECT_EQ(decoder.Take(0), std::vector{Word(0x011B)});
    EXPECT_FALSE(decoder.Pending_Timeout());
}

// The buttons are in the order left, right, middle, unlike the report's own numbers, where 0 is
// left, 1 middle and 2 right.
MouseReport At(int column, int row, bool left, bool right, bool middle, bool motion) {
    return {column, row, left, right, middle, motion};
}

// One decoder for the whole run: buttons stay held between reports.
TEST(KeyDecoderMouse, SgrReportsTrackPositionAndHeldButtons) {
    KeyDecoder decoder;
    // The steps share one decoder and depend on their order: a press holds its button until a
    // release, and motion reports what is held by then, whatever button it names. In the button
    // number, 16 stands for Ctrl, 32 for motion and 64 for the wheel, so 17 is the middle button
    // with Ctrl and 35 is motion with no button. M ends a press or a motion, m a release. The X10
    // form adds 32 to each value: space, A and * are button 0, column 33 and row 10. Its # is 3, a
    // release that names no button.
    const std::vector<Case> steps = {
        {"left press", CSI "<0;10;5M", {InputEvent::Mouse(At(10, 5, true, false, false, false))}},
        {"drag with left", CSI "<32;12;5M", {InputEvent::Mouse(At(12, 5, true, false, false, true))}},
        {"wheel: nothing, held state kept", CSI "<64;12;5M", {}},
        {"right press too", CSI "<2;12;5M", {InputEvent::Mouse(At(12, 5, true, true, false, false))}},
        {"left release", CSI "<0;12;5m", {InputEvent::Mouse(At(12, 5, false, true, false, false))}},
        {"right release", CSI "<2;12;6m", {InputEvent::Mouse(At(12, 6, false, false, false, false))}},
        {"middle press with Ctrl", CSI "<17;1;1M", {InputEvent::Mouse(At(1, 1, false, false, true, false))}},
        {"plain motion: nothing held",
         CSI "<35;300;100M",
         {InputEvent::Mouse(At(300, 100, false, false, false, true))}},
        {"X10 report: left press at 33,10",
         CSI "M"
             " A*",
         {InputEvent::Mouse(At(33, 10, true, false, false, false))}},
        {"X10 release",
         CSI "M"
             "#A*",
         {InputEvent::Mouse(At(33, 10, false, false, false, false))}},
        {"Esc just before a report",
         ESC CSI "<35;2;3M",
         {Word(0x011B), InputEvent::Mouse(At(2, 3, false, false, false, true))}},
        // rxvt's plain motion carries button bits 0: no press was seen.
        {"rxvt motion, nothing pressed", CSI "<32;5;6M", {InputEvent::Mouse(At(5, 6, false, false, false, true))}},
        {"rxvt motion again", CSI "<32;7;6M", {InputEvent::Mouse(At(7, 6, false, false, false, true))}},
        {"then a press", CSI "<0;7;6M", {InputEvent::Mouse(At(7, 6, true, false, false, false))}},
        {"and a drag", CSI "<32;8;6M", {InputEvent::Mouse(At(8, 6, true, false, false, true))}},
        {"right-button motion changes nothing held",
         CSI "<34;9;6M",
         {InputEvent::Mouse(At(9, 6, true, false, false, true))}},
        {"release", CSI "<0;9;6m", {InputEvent::Mouse(At(9, 6, false, false, false, false))}},
        {"press and release in one read",
         CSI "<0;41;11M" CSI "<0;41;11m",
         {InputEvent::Mouse(At(41, 11, true, false, false, false)),
          InputEvent::Mouse(At(41, 11, false, false, false, false))}},
    };
    for (const Case& c : steps) {
        SCOPED_TRACE(c.what);
        decoder.Feed(Bytes(c.bytes), 0);
        // Take runs at the arrival time, so a report has to come out without any wait, and a wheel
        // step has to give nothing at all.
        EXPECT_EQ(decoder.Take(0), c.events);
    }
}

TEST(KeyDecoderReplies, TerminalAnswersAreRepliesNotKeys) {
    using R = ReplyKind;
    // The numbers are kept in the order sent, the row before the column, and a window size loses
    // the leading 8 that only marks its type. A ? before the numbers sets the private cursor
    // report apart from a function key, and a row of 12 cannot be F3, whose modified form starts
    // with 1. Any other report at row 1 needs Expect_Cursor_Report, as the next test shows.
    Expect_Cases({
        {"keyboard flags", CSI "?1u", {InputEvent::Reply(R::KeyboardFlags, {1})}},
        {"keyboard flags 0", CSI "?0u", {InputEvent::Reply(R::KeyboardFlags, {0})}},
        {"device attributes", CSI "?62;22;52c", {InputEvent::Reply(R::DeviceAttributes, {62, 22, 52})}},
        {"cursor position", CSI "12;40R", {InputEvent::Reply(R::CursorPosition, {12, 40})}},
        {"cursor position, private form", CSI "?1;5R", {InputEvent::Reply(R::CursorPosition, {1, 5})}},
        {"window size", CSI "8;24;80t", {InputEvent::Reply(R::WindowSize, {24, 80})}},
        {"secondary attributes (xterm 379)",
         CSI ">41;379;0c",
         {InputEvent::Reply(R::SecondaryAttributes, {41, 379, 0})}},
        {"kitty probe answered",
         CSI "?0u" CSI "?65;1;9c",
         {InputEvent::Reply(R::KeyboardFlags, {0}), InputEvent::Reply(R::DeviceAttributes, {65, 1, 9})}},
    });
}

TEST(KeyDecoderReplies, AnExpectedCursorReportAtRowOneIsNotF3) {
    KeyDecoder decoder;
    decoder.Expect_Cursor_Report();
    decoder.Feed(Bytes(CSI "1;5R" CSI "1;5R"), 0);
    // The same bytes come twice and read differently: the first report uses up the one
    // expectation, and the second is Ctrl-F3 again.
    EXPECT_EQ(decoder.Take(0), (std::vector{InputEvent::Reply(ReplyKind::CursorPosition, {1, 5}), Word(0x6000)}));
}

// The answer to DECRQSS SP q, once asked: the cursor style, whole or a
// byte at a time; not asked (or answered already), ESC P is Alt-Shift-P.
TEST(KeyDecoderReplies, AnExpectedCursorStyleReportIsAReply) {
    const auto style = [](std::vector<int> numbers) { return InputEvent::Reply(ReplyKind::CursorStyle, numbers); };
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<InputEvent> events;
    } cases[] = {
        {"steady block", ESC "P1$r2 q" ESC "\\", {style({2})}},
        {"blinking underline ended by BEL, a key after", ESC "P1$r3 q\ab", {style({3}), Word(0x3062)}},
        {"not known", ESC "P0$r" ESC "\\", {style({})}},
        {"then the device attributes",
         ESC "P1$r0 q" ESC "\\" CSI "?64;1c",
         {style({0}), InputEvent::Reply(ReplyKind::DeviceAttributes, {64, 1})}},
        {"Alt-Shift-P and a 1 typed", ESC "P1", {Word(0x1900), Word(0x0231)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An answer has to be gathered across reads, so each case runs both ways, with a new
        // decoder each time because an answer uses up its expectation.
        for (bool bytewise : {false, true}) {
            KeyDecoder decoder;
            decoder.Expect_Cursor_Style_Report();
            EXPECT_EQ(Feed_All(decoder, c.bytes, bytewise), c.events) << (bytewise ? "byte at a time" : "in one read");
        }
    }
    KeyDecoder decoder;
    decoder.Expect_Cursor_Style_Report();
    // Withdraws the expectation, so that ESC P is Alt-Shift-P at once, at time 0, with no wait for
    // an answer.
    decoder.Expect_No_Status_Reports();
    decoder.Feed(Bytes(ESC "P"), 0);
    EXPECT_EQ(decoder.Take(0), std::vector{Word(0x1900)});
}

// The answer to XTGETTCAP "colors", once asked: the count, from its hex;
// none where the terminal does not know it or names another capability.
TEST(KeyDecoderReplies, AnExpectedColourCountIsAReply) {
    const auto count = [](std::vector<int> numbers) { return InputEvent::Reply(ReplyKind::ColourCount, numbers); };
    // Name and value are both sent as hex of their ASCII text: 323536 is the characters 2, 5 and
    // 6, so the count is 256, and 436F is Co, the termcap name. A value that is not hex, or whose
    // text is not a plain number, such as 2d31 for -1, gives a reply without numbers. It is still
    // a reply, and none of its bytes may come out as keys.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<InputEvent> events;
    } cases[] = {
        {"xterm's 256", ESC "P1+r636f6c6f7273=323536" ESC "\\", {count({256})}},
        {"termcap's name, capitals, ended by BEL", ESC "P1+r436F=3136\a", {count({16})}},
        {"direct colour", ESC "P1+r636f6c6f7273=3136373737323136" ESC "\\", {count({16777216})}},
        {"not known", ESC "P0+r" ESC "\\", {count({})}},
        {"another capability", ESC "P1+r524742=38" ESC "\\", {count({})}},
        {"not hex", ESC "P1+r636f6c6f7273=3g" ESC "\\", {count({})}},
        {"not a number", ESC "P1+r636f6c6f7273=2d31" ESC "\\", {count({})}},
        {"then the device attributes",
         ESC "P1+r636f6c6f7273=38" ESC "\\" CSI "?64;1c",
         {count({8}), InputEvent::Reply(ReplyKind::DeviceAttributes, {64, 1})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool bytewise : {false, true}) {
            KeyDecoder decoder;
            decoder.Expect_Colour_Count_Report();
            EXPECT_EQ(Feed_All(decoder, c.bytes, bytewise), c.events) << (bytewise ? "byte at a time" : "in one read");
        }
    }
    // A palette entry's colour, once asked; ESC ] is Alt-] otherwise.
    for (const char* bytes : {ESC "]4;255;rgb:eeee/eeee/eeee\a", ESC "]4;255;rgb:eeee/eeee/eeee" ESC "\\"}) {
        KeyDecoder decoder;
        decoder.Expect_Palette_Report();
        decoder.Feed(Bytes(bytes), 0);
        // Either ending will do. Only the entry's index, 255, is reported; the colour itself is
        // left out of the event.
        EXPECT_EQ(decoder.Take(0), std::vector{InputEvent::Reply(ReplyKind::PaletteEntry, {255})});
    }
    {
        KeyDecoder decoder;
        decoder.Feed(Bytes(ESC "]"), 0);
        EXPECT_EQ(decoder.Take(0), std::vector{Word(0x1B00)}) << "Alt-]";
    }
    // Both asked: each answer in its turn, and ESC P a key again after.
    KeyDecoder decoder;
    decoder.Expect_Cursor_Style_Report();
    decoder.Expect_Colour_Count_Report();
    decoder.Feed(Bytes(ESC "P1$r2 q" ESC "\\" ESC "P1+r636f6c6f7273=323536" ESC "\\"), 0);
    // The $ or + after the first digit tells the two answers apart, so each one settles its own
    // expectation and leaves the other open.
    EXPECT_EQ(decoder.Take(0), (std::vector{InputEvent::Reply(ReplyKind::CursorStyle, {2}), count({256})}));
    decoder.Feed(Bytes(ESC "P"), 0);
    // Alt-Shift-P comes out without a wait, which shows that both expectations are used up.
    EXPECT_EQ(decoder.Take(0), std::vector{Word(0x1900)});
}

TEST(KeyDecoderRobustness, UnknownSequencesAreSwallowedWhole) {
    for (const char* unknown : {CSI ">4;1m", CSI "?1036;1$y", CSI "4;600;800t", CSI "200~", CSI "201~", CSI "I",
                                CSI "O", CSI "99X", CSI "2 q", CSI "1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18x",
                                CSI "99~", CSI "=5u", SS3 "z", CSI "[Z", CSI "57376u"}) {
        SCOPED_TRACE(unknown);
        // The b shows where the decoder thought the sequence ended: stopping too early would add
        // leftover bytes as keys, stopping too late would eat the b. CSI [Z is the sharp case, as
        // [ could itself pass for a final byte and would leave the Z behind.
        EXPECT_EQ(Decode(std::string(unknown) + "b"), std::vector{Word(0x3062)});
    }
}

TEST(KeyDecoderRobustness, ASequenceCutShortDoesNotSpoilTheNextOne) {
    // A new ESC or a control byte ends the open sequence and is then decoded itself, so CSI 2
    // followed by a carriage return still gives Enter. The fragment before it leaves no event,
    // unlike one that runs into the timeout and becomes an Esc. An over-long sequence is skipped
    // as far as its final byte, here the A, so the b behind it is a key again.
    Expect_Cases({
        {"CSI cut by ESC", CSI "1;" CSI "A", {Word(0x4800)}},
        {"SS3 cut by ESC", SS3 ESC "OP", {Word(0x3B00)}},
        {"CSI cut by a control byte", CSI "2\r", {Word(0x1C0D)}},
        {"Esc before a stray C1 byte stays Esc",
         ESC "\x85"
             "b",
         {Word(0x011B), Word(0x3062)}},
        {"mouse report cut short", CSI "<0;1" CSI "1;5D", {Word(0x7300)}},
        {"over-long sequence skipped to its end",
         CSI + std::string(200, '1') +
             "A"
             "b",
         {Word(0x3062)}},
        {"over-long sequence cut by ESC", CSI + std::string(200, ';') + CSI "B", {Word(0x5000)}},
    });
}

// Found by the decoder's fuzzer: an over-long sequence with a stray byte
// after its intermediates was read as keys when it came in one read, and
// skipped when a read ended inside it.
TEST(KeyDecoderRobustness, AnOverLongSequenceDecodesTheSameWhereverReadsCutIt) {
    for (const std::string& text :
         {CSI + std::string(56, '1') + ";3111111#11111~x", CSI + std::string(70, '2') + "$5~x",
          SS3 + std::string(70, '3') + " 4Ax", CSI + std::string(60, '1') + "\x01" + "x"}) {
        // Drops the leading ESC, so that the trace does not print a control character to the
        // terminal.
        SCOPED_TRACE(text.substr(1));
        const std::vector<InputEvent> whole = Decode(text);
        // Tries every cut that leaves both reads with at least one byte, so the cut falls before,
        // in and after the place where the sequence gets too long.
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            KeyDecoder decoder;
            decoder.Feed(Bytes(std::string_view(text).substr(0, cut)), 0);
            std::vector<InputEvent> events = decoder.Take(0);
            decoder.Feed(Bytes(std::string_view(text).substr(cut)), 0);
            // Ends with the same wait as Decode, so the two lists can be compared event for event.
            for (auto& e : decoder.Take(kEscapeTimeoutMs)) events.push_back(std::move(e));
            ASSERT_EQ(events, whole) << "cut at " << cut;
        }
        EXPECT_EQ(whole.back(), Word(0x2D78)) << "the x after it is a key of its own";
    }
}

TEST(KeyDecoderRobustness, AnOverLongUnfinishedSequenceIsForgottenAtTheTimeout) {
    KeyDecoder decoder;
    decoder.Feed(Bytes(CSI + std::string(100, '5')), 0);
    EXPECT_TRUE(decoder.Take(0).empty());
    EXPECT_EQ(decoder.Pending_Timeout(), kEscapeTimeoutMs);
    // A fragment short enough to be real becomes an Esc at this point; one this long is dropped
    // without any event. It has a deadline all the same, or it would go on eating what is typed
    // next.
    EXPECT_TRUE(decoder.Take(kEscapeTimeoutMs).empty());
    decoder.Feed(Bytes("a"), 50);  // a final byte, were the sequence still open
    EXPECT_EQ(decoder.Take(50), std::vector{Word(0x1E61)});
}

TEST(KeyDecoderRobustness, HeldModifiersAddToKeysThatCarryNone) {
    const Modifiers shift{true, false, false};
    // CSI [A is the Linux console's F1, which has no room for a modifier, so the held Shift makes
    // it Shift-F1, 0x5400.
    EXPECT_EQ(Decode(CSI "[A", shift), std::vector{Word(0x5400)});
    EXPECT_EQ(Decode("a", shift), std::vector{Word(0x1E61)});  // text carries its own case
}

// Only the Linux console sends F11 and F12's bytes for Shift-F1 and
// Shift-F2; elsewhere they stay Shift-F11 and Shift-F12.
TEST(KeyDecoderRobustness, ShiftWithF11AndF12sBytesIsShiftF1AndF2OnlyOnTheConsole) {
    // The fourth field marks the Linux console; the first is Shift.
    const Modifiers console{false, false, false, true}, console_shift{true, false, false, true},
        shift{true, false, false, false};
    // On the console a held Shift turns 23~ into Shift-F1 (0x5400) and 24~ into Shift-F2 (0x5500),
    // while 21~ stays F10 and becomes Shift-F10. A sequence with its own modifier, 23;2~, already
    // says Shift-F11 and is left alone even there. Off the console a held Shift is simply added to
    // F11 and F12, giving 0x8700 and 0x8800.
    const struct {
        const char* what;
        const char* bytes;
        Modifiers held;
        std::uint16_t bios;
    } cases[] = {
        {"console F11", CSI "23~", console, 0x8500},
        {"console F12", CSI "24~", console, 0x8600},
        {"console Shift with 23~", CSI "23~", console_shift, 0x5400},
        {"console Shift with 24~", CSI "24~", console_shift, 0x5500},
        {"console Shift with 21~ (F10)", CSI "21~", console_shift, 0x5D00},
        {"xterm Shift-F11 on the console", CSI "23;2~", console_shift, 0x8700},
        {"xterm Shift-F11", CSI "23;2~", {}, 0x8700},
        {"Shift held, not the console", CSI "23~", shift, 0x8700},
        {"Shift held, not the console, 24~", CSI "24~", shift, 0x8800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.bytes, c.held), std::vector{Word(c.bios)});
    }
}

}  // namespace
}  // namespace platform::terminal
