// Random, truncated and split input: the decoder must never crash, never
// keep input waiting past the timeout, and decode a valid key right once
// the garbage before it has been flushed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/front_ends/terminal/key_decoder.h"
#include "test_support/terminal_keys.h"

namespace platform::terminal {
namespace {

// Feeds seeded random bytes and randomly cut key streams to a KeyDecoder and checks what comes
// out. Garbage is the one source of randomness: it builds the noise, picks the keys and, through
// Feed_Split, chooses where reads end and when events are taken. Time is a plain number that the
// tests pass to Feed and Take, so an escape wait is passed by adding to it. Feed_Split may leave
// events or an unfinished sequence in the decoder, so its callers finish with a Take of their own.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

InputEvent Word(std::uint16_t bios) {
    return InputEvent::Key(static_cast<std::uint8_t>(bios >> 8), static_cast<std::uint8_t>(bios & 0xFF));
}

// The keys whose bytes need no wait and no outside modifiers.
std::vector<KeyCase> Immediate_Keys() {
    std::vector<KeyCase> keys;
    for (const auto* table : {&Text_Keys(), &Sequence_Keys()}) {
        for (const KeyCase& c : *table) {
            // A bare Esc is left out because only the timeout makes it a key, and keys with held
            // modifiers because Feed_Split calls Feed without any.
            if (c.bytes != ESC && !c.held.ctrl && !c.held.alt && !c.held.shift) keys.push_back(c);
        }
    }
    return keys;
}

class Garbage {
public:
    explicit Garbage(std::uint32_t seed) : rng_(seed) {}

    // Gives 0 to n - 1, so n must be at least 1. What a distribution draws from the engine may
    // differ between standard libraries, so a failing iteration number is sure to repeat only with
    // the same library.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // Bytes weighted towards the ones sequences are made of.
    std::string Bytes_Of(int length, const std::vector<KeyCase>& keys) {
        // Repeats raise a byte's chance: Esc stands here three times, a digit once.
        static const std::string kSequenceBytes = "\x1b\x1b\x1b[[[OOO<<??;;;;::~~uuMmRt$^@ZPABCDHF0123456789";
        std::string out;
        // length is a minimum, since a piece is added whole: the long run below can overshoot it
        // by more than a hundred bytes. Length 0 gives an empty string.
        while (static_cast<int>(out.size()) < length) {
            switch (Below(7)) {
                case 0:
                    out += static_cast<char>(Below(256));
                    break;
                case 1:
                    out += static_cast<char>(0x80 + Below(128));
                    break;
                case 2: {  // a real sequence cut short
                    const std::string& b = keys[Below(static_cast<int>(keys.size()))].bytes;
                    // Takes 0 to b.size() bytes, so the whole sequence can come too.
                    out += b.substr(0, Below(static_cast<int>(b.size()) + 1));
                    break;
                }
                case 3:
                    out += "\x1b[<" + std::to_string(Below(300)) + ";" + std::to_string(Below(300));
                    break;
                case 4:  // an unfinished sequence too long to be a terminal's
                    if (Below(8) == 0) out += "\x1b[" + std::string(60 + Below(80), static_cast<char>('0' + Below(10)));
                    break;
                default:
                    out += kSequenceBytes[Below(static_cast<int>(kSequenceBytes.size()))];
                    break;
            }
        }
        return out;
    }

private:
    std::mt19937 rng_;
};

// A failed ASSERT returns from this helper only; the calling test is marked failed but runs on.
void Check_Sane(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
        if (e.kind == EventKind::Mouse) {
            ASSERT_GE(e.mouse.column, 1);
            ASSERT_GE(e.mouse.row, 1);
        }
        if (e.kind == EventKind::Reply) {
            ASSERT_LE(e.numbers.size(), 16u);
        }
    }
}

// Feeds text in pieces split at random points, a random few milliseconds
// apart when spread is set (else all at the same time).
void Feed_Split(KeyDecoder& decoder, Garbage& g, const std::string& text, std::uint64_t& now, bool spread,
                std::vector<InputEvent>* out) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A piece is 1 to 8 bytes. substr clips the last one, and pos may then pass the end, which
        // stops the loop.
        const std::size_t piece = 1 + static_cast<std::size_t>(g.Below(8));
        decoder.Feed(Bytes(std::string_view(text).substr(pos, piece)), now);
        pos += piece;
        if (spread) now += static_cast<std::uint64_t>(g.Below(40));
        // Taking after about one piece in three lets several reads pile up before some Takes.
        if (g.Below(3) == 0) {
            auto events = decoder.Take(now);
            if (out) out->insert(out->end(), events.begin(), events.end());
        }
    }
}

TEST(KeyDecoderFuzz, GarbageThenTimeoutThenAValidKeyDecodesRight) {
    const std::vector<KeyCase> keys = Immediate_Keys();
    Garbage g(20240611);
    for (int iteration = 0; iteration < 20000; ++iteration) {
        KeyDecoder decoder;
        std::uint64_t now = static_cast<std::uint64_t>(g.Below(1000));
        const std::string garbage = g.Bytes_Of(g.Below(80), keys);
        std::vector<InputEvent> events;
        Feed_Split(decoder, g, garbage, now, true, &events);
        // The last byte arrived at or before now, so a full wait from here reaches its deadline.
        now += kEscapeTimeoutMs;
        auto flushed = decoder.Take(now);
        events.insert(events.end(), flushed.begin(), flushed.end());
        Check_Sane(events);
        ASSERT_FALSE(decoder.Pending_Timeout()) << "iteration " << iteration;

        const KeyCase& key = keys[g.Below(static_cast<int>(keys.size()))];
        std::vector<InputEvent> decoded;
        // The clock stands still here, so the key has to decode without the timeout, even when a
        // Take falls in the middle of it.
        Feed_Split(decoder, g, key.bytes, now, false, &decoded);
        auto rest = decoder.Take(now);
        decoded.insert(decoded.end(), rest.begin(), rest.end());
        ASSERT_EQ(decoded, std::vector{Word(key.bios)})
            << "iteration " << iteration << ", " << key.terminal << " " << key.key;
    }
}

TEST(KeyDecoderFuzz, SplittingAValidStreamAnywhereChangesNothing) {
    const std::vector<KeyCase> keys = Immediate_Keys();
    Garbage g(7);
    for (int iteration = 0; iteration < 2000; ++iteration) {
        std::string stream;
        std::vector<InputEvent> expected;
        for (int n = 0; n < 12; ++n) {
            const KeyCase& key = keys[g.Below(static_cast<int>(keys.size()))];
            stream += key.bytes;
            expected.push_back(Word(key.bios));
        }
        stream += "\x1b[<0;5;7M";
        // Button 0 with a final M is a left press, at column 5 and row 7.
        expected.push_back(InputEvent::Mouse({5, 7, true, false, false, false}));
        KeyDecoder decoder;
        std::uint64_t now = 0;
        std::vector<InputEvent> decoded;
        Feed_Split(decoder, g, stream, now, false, &decoded);
        auto rest = decoder.Take(now);
        decoded.insert(decoded.end(), rest.begin(), rest.end());
        ASSERT_EQ(decoded, expected) << "iteration " << iteration;
    }
}

TEST(KeyDecoderFuzz, AMegabyteOfRandomBytesNeverBlocksForever) {
    Garbage g(99);
    KeyDecoder decoder;
    std::string chunk;
    std::uint64_t now = 0;
    std::size_t events = 0;
    // 2^14 chunks of 64 bytes make 1,048,576 bytes, with the clock at 0 throughout.
    for (int i = 0; i < 1 << 14; ++i) {
        chunk.clear();
        for (int n = 0; n < 64; ++n) chunk += static_cast<char>(g.Below(256));
        decoder.Feed(Bytes(chunk), now);
        events += decoder.Take(now).size();
        if (auto deadline = decoder.Pending_Timeout()) {
            ASSERT_LE(*deadline, now + kEscapeTimeoutMs);
        }
    }
    decoder.Take(now + kEscapeTimeoutMs);
    EXPECT_FALSE(decoder.Pending_Timeout());
    // Guards against a decoder that meets the deadline checks by swallowing everything.
    EXPECT_GT(events, 0u);
}

}  // namespace
}  // namespace platform::terminal
