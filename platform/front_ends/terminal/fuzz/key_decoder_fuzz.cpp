// Fuzz target: the terminal input decoder on any bytes, cut into reads at
// any points and spread over time.
//
// What must hold for every input:
// - nothing crashes, nothing is reported by the sanitizers;
// - input never waits longer than the escape timeout after its last byte,
//   and once that time has passed nothing waits at all;
// - mouse reports are on the screen's cells (1-based), replies hold at most
//   16 numbers;
// - reads cut at other points, all at the same moment, decode the same as
//   one read of all the bytes;
// - after that garbage has timed out, every key a terminal sends (the key
//   tables of the decoder's tests) still decodes to exactly its BIOS word
//   when its bytes arrive in up to three reads, less than the escape timeout
//   apart; and so do a mouse report and a cursor position report, to what
//   one read of them gives.
//
// All of it with the terminal's bytes 80h..FFh read as UTF-8 or as one of
// the 8-bit sets a terminal may use (Latin-1, KOI8-R, code page 437).
//
// Input layout (FuzzedDataProvider): the choice of key, its cut points and
// gaps, the seed of the read sizes, the reading, then the garbage bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/front_ends/terminal/key_decoder.h"
#include "platform/front_ends/terminal/terminal_charset.h"
#include "test_support/terminal_keys.h"

namespace {

using platform::terminal::EventKind;
using platform::terminal::InputEvent;
using platform::terminal::kEscapeTimeoutMs;
using platform::terminal::KeyCase;
using platform::terminal::KeyDecoder;
using platform::terminal::Modifiers;
using platform::terminal::TerminalCharset;

std::span<const std::uint8_t> Bytes(const std::string& text, std::size_t from, std::size_t count) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()) + from, count};
}

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "key decoder fault: %s %s\n", what, detail.c_str());
    std::abort();
}

std::string Describe_All(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) out += "[" + platform::terminal::Describe(e) + "]";
    return out;
}

void Take_Into(KeyDecoder& decoder, std::uint64_t now, std::vector<InputEvent>& out) {
    for (InputEvent& e : decoder.Take(now)) out.push_back(std::move(e));
}

void Check_Sane(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
        if (e.kind == EventKind::Mouse && (e.mouse.column < 1 || e.mouse.row < 1)) {
            Fail("mouse report off the screen", platform::terminal::Describe(e));
        }
        if (e.kind == EventKind::Reply && e.numbers.size() > 16) Fail("reply with too many numbers");
    }
}

void Check_Deadline(const KeyDecoder& decoder, std::uint64_t last_byte) {
    if (auto deadline = decoder.Pending_Timeout(); deadline && *deadline > last_byte + kEscapeTimeoutMs) {
        Fail("input waits past the escape timeout");
    }
}

// Small deterministic sizes and gaps for cutting the garbage into reads.
struct Cutter {
    std::uint32_t state;
    std::uint32_t Next(std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 16) % below;
    }
};

std::vector<KeyCase> All_Keys() {
    std::vector<KeyCase> keys = platform::terminal::Text_Keys();
    const auto& sequences = platform::terminal::Sequence_Keys();
    keys.insert(keys.end(), sequences.begin(), sequences.end());
    return keys;
}

// The garbage fed as one read against the same garbage in reads cut by
// Cutter, all at time Now: both must give the same events once flushed.
std::vector<InputEvent> Garbage_Both_Ways(KeyDecoder& whole, KeyDecoder& cut, const std::string& garbage,
                                          std::uint32_t seed, std::uint64_t now) {
    std::vector<InputEvent> from_whole, from_cut;
    whole.Feed(Bytes(garbage, 0, garbage.size()), now);
    Check_Deadline(whole, now);
    Take_Into(whole, now, from_whole);
    Cutter cutter{seed};
    for (std::size_t pos = 0; pos < garbage.size();) {
        std::size_t piece = std::min<std::size_t>(1 + cutter.Next(12), garbage.size() - pos);
        cut.Feed(Bytes(garbage, pos, piece), now);
        Check_Deadline(cut, now);
        pos += piece;
        if (cutter.Next(3) == 0) Take_Into(cut, now, from_cut);
    }
    Take_Into(whole, now + kEscapeTimeoutMs, from_whole);
    Take_Into(cut, now + kEscapeTimeoutMs, from_cut);
    if (whole.Pending_Timeout() || cut.Pending_Timeout()) Fail("input still waits after the escape timeout");
    Check_Sane(from_whole);
    if (from_whole != from_cut) {
        Fail("reads cut elsewhere decode differently",
             "\n one read: " + Describe_All(from_whole) + "\n cut:      " + Describe_All(from_cut));
    }
    return from_whole;
}

// How the terminal's bytes 80h..FFh are read: as UTF-8 (nothing), or one
// byte a character in an 8-bit set.
const std::array<char32_t, 128>* Eight_Bit(std::uint8_t pick) {
    static const std::array<char32_t, 128> latin1 = TerminalCharset::For_Codeset("ISO-8859-1").Typed_Table();
    static const std::array<char32_t, 128> koi8 = TerminalCharset::For_Codeset("KOI8-R").Typed_Table();
    static const std::array<char32_t, 128> cp437 = TerminalCharset::Cp437().Typed_Table();
    switch (pick % 8) {
        case 0:
            return &latin1;
        case 1:
            return &koi8;
        case 2:
            return &cp437;
        default:
            return nullptr;
    }
}

void Set_Reading(KeyDecoder& decoder, const std::array<char32_t, 128>* eight_bit) {
    if (eight_bit) decoder.Read_Eight_Bit(*eight_bit);
}

// The garbage spread over time in reads of random sizes: only the sanity
// and deadline checks apply (an Esc read long before its next byte is a key).
void Garbage_Over_Time(const std::string& garbage, std::uint32_t seed, const std::array<char32_t, 128>* eight_bit) {
    KeyDecoder decoder;
    Set_Reading(decoder, eight_bit);
    Cutter cutter{seed ^ 0x5bd1e995u};
    std::uint64_t now = 1000;
    std::vector<InputEvent> events;
    for (std::size_t pos = 0; pos < garbage.size();) {
        std::size_t piece = std::min<std::size_t>(1 + cutter.Next(16), garbage.size() - pos);
        Modifiers held{cutter.Next(8) == 0, cutter.Next(8) == 0, cutter.Next(8) == 0, cutter.Next(2) == 0};
        decoder.Feed(Bytes(garbage, pos, piece), now, held);
        Check_Deadline(decoder, now);
        pos += piece;
        if (cutter.Next(16) == 0) decoder.Expect_Cursor_Report();
        now += cutter.Next(4) == 0 ? cutter.Next(60) : 0;
        Take_Into(decoder, now, events);
    }
    Take_Into(decoder, now + kEscapeTimeoutMs, events);
    if (decoder.Pending_Timeout()) Fail("input still waits after the escape timeout");
    Check_Sane(events);
}

// Bytes in up to three reads (cut at A and B), Gap milliseconds apart.
std::vector<InputEvent> Feed_In_Pieces(KeyDecoder& decoder, const std::string& bytes, std::size_t a, std::size_t b,
                                       std::uint64_t gap, std::uint64_t& now, Modifiers held) {
    std::vector<InputEvent> events;
    if (a > b) std::swap(a, b);
    const std::size_t cuts[] = {0, a, b, bytes.size()};
    for (int i = 0; i < 3; ++i) {
        if (cuts[i + 1] == cuts[i]) continue;
        decoder.Feed(Bytes(bytes, cuts[i], cuts[i + 1] - cuts[i]), now, held);
        Take_Into(decoder, now, events);
        now += gap;
    }
    Take_Into(decoder, now + kEscapeTimeoutMs, events);
    return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<KeyCase> keys = All_Keys();
    FuzzedDataProvider input(data, size);
    const std::size_t which = input.ConsumeIntegralInRange<std::size_t>(0, keys.size() + 1);
    const std::uint8_t cut_a = input.ConsumeIntegral<std::uint8_t>();
    const std::uint8_t cut_b = input.ConsumeIntegral<std::uint8_t>();
    const std::uint64_t gap = input.ConsumeIntegralInRange<std::uint64_t>(0, kEscapeTimeoutMs - 1);
    const std::uint16_t x = input.ConsumeIntegralInRange<std::uint16_t>(1, 300);
    const std::uint16_t y = input.ConsumeIntegralInRange<std::uint16_t>(1, 300);
    const std::uint32_t seed = input.ConsumeIntegral<std::uint32_t>();
    const std::array<char32_t, 128>* eight_bit = Eight_Bit(input.ConsumeIntegral<std::uint8_t>());
    const std::string garbage = input.ConsumeRemainingBytesAsString();

    Garbage_Over_Time(garbage, seed, eight_bit);

    KeyDecoder whole, cut;
    Set_Reading(whole, eight_bit);
    Set_Reading(cut, eight_bit);
    std::uint64_t now = 5000;
    Garbage_Both_Ways(whole, cut, garbage, seed, now);
    now += 2 * kEscapeTimeoutMs;

    // A key, a mouse report or a cursor position report after the garbage.
    std::string bytes;
    Modifiers held;
    std::vector<InputEvent> expected;
    if (which < keys.size()) {
        const KeyCase& key = keys[which];
        bytes = key.bytes;
        held = key.held;
        expected = {InputEvent::Key(static_cast<std::uint8_t>(key.bios >> 8), static_cast<std::uint8_t>(key.bios))};
    } else {
        if (which == keys.size()) {
            bytes = "\x1b[<" + std::to_string(cut_a % 4 + (cut_b & 32)) + ";" + std::to_string(x) + ";" +
                    std::to_string(y) + ((cut_b & 1) ? "m" : "M");
        } else {
            bytes = "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "R";
            whole.Expect_Cursor_Report();
            cut.Expect_Cursor_Report();
        }
        // What one read of the bytes gives, with the decoder's history.
        std::uint64_t then = now;
        expected = Feed_In_Pieces(whole, bytes, 0, 0, 0, then, held);
        if (expected.size() != 1) Fail("a report decodes to other than one event", bytes.substr(1));
    }
    const std::size_t a = cut_a % (bytes.size() + 1), b = cut_b % (bytes.size() + 1);
    std::vector<InputEvent> decoded = Feed_In_Pieces(cut, bytes, a, b, gap, now, held);
    if (decoded != expected) {
        Fail("a valid sequence cut into reads decodes wrong",
             "\n bytes: " + bytes.substr(bytes[0] == '\x1b' ? 1 : 0) + " cut at " + std::to_string(a) + "," +
                 std::to_string(b) + " gap " + std::to_string(gap) + "\n expected: " + Describe_All(expected) +
                 "\n decoded:  " + Describe_All(decoded));
    }
    return 0;
}
