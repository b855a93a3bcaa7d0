// Terminal input decoding: escape sequences, UTF-8 text and control bytes
// turned into BIOS key words, Ctrl-Break, mouse reports and query replies.
// This file reads the bytes; the keys its sequences stand for are the
// tables below, and what those keys are on the PC comes from key_mapping.
#include "platform/front_ends/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "platform/front_ends/terminal/key_mapping.h"
#include "platform/pc/physical_keys.h"
#include "platform/pc/text_codec.h"

namespace platform::terminal {

InputEvent InputEvent::Key(std::uint8_t scan, std::uint8_t character) {
    InputEvent e;
    e.kind = EventKind::Key;
    e.scan = scan;
    e.character = character;
    return e;
}

InputEvent InputEvent::Break() {
    InputEvent e;
    e.kind = EventKind::CtrlBreak;
    return e;
}

InputEvent InputEvent::Mouse(const MouseReport& report) {
    InputEvent e;
    e.kind = EventKind::Mouse;
    e.mouse = report;
    return e;
}

InputEvent InputEvent::Bell(char32_t refused) {
    InputEvent e;
    e.kind = EventKind::Bell;
    e.code_point = refused;
    return e;
}

InputEvent InputEvent::Reply(ReplyKind kind, std::vector<int> numbers) {
    InputEvent e;
    e.kind = EventKind::Reply;
    e.reply = kind;
    e.numbers = std::move(numbers);
    return e;
}

std::string Describe(const InputEvent& event) {
    char text[64];
    switch (event.kind) {
        case EventKind::Key:
            std::snprintf(text, sizeof text, "Key %02X/%02X", event.scan, event.character);
            return text;
        case EventKind::CtrlBreak:
            return "CtrlBreak";
        case EventKind::Mouse: {
            const MouseReport& m = event.mouse;
            std::snprintf(text, sizeof text, "Mouse %d,%d%s%s%s%s", m.column, m.row, m.left ? " L" : "",
                          m.middle ? " M" : "", m.right ? " R" : "", m.motion ? " moved" : "");
            return text;
        }
        case EventKind::Bell:
            std::snprintf(text, sizeof text, "Bell U+%04X", static_cast<unsigned>(event.code_point));
            return text;
        case EventKind::Reply: {
            static constexpr const char* kNames[] = {
                "KeyboardFlags", "DeviceAttributes", "CursorPosition", "WindowSize",      "SecondaryAttributes",
                "CursorStyle",   "ColourCount",      "PaletteEntry",   "CtermAttributes", "CtermCapabilities"};
            std::string out = std::string("Reply ") + kNames[static_cast<int>(event.reply)];
            for (std::size_t i = 0; i < event.numbers.size(); ++i) {
                out += i == 0 ? ' ' : ';';
                out += std::to_string(event.numbers[i]);
            }
            return out;
        }
    }
    return "?";
}

namespace {

constexpr std::uint8_t kEsc = 0x1B;

// A sequence still unfinished after this many bytes is not a terminal's:
// it is dropped, and its remaining bytes are skipped up to its final byte.
constexpr std::size_t kMaxSequence = 64;

// The modifier parameter of xterm and kitty: 1 + (Shift 1, Alt 2, Ctrl 4);
// the higher bits (Super, Hyper, Meta, Caps Lock, Num Lock) are ignored.
Mods From_Parameter(int m) {
    if (m < 2) return {};
    const int bits = m - 1;
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// What a sequence's final byte, "CSI n ~" number or kitty key code stands
// for: a key of the PC's keyboard with the modifiers the sequence itself
// means, or a character of the keypad.
struct SequenceKey {
    int code;                 // the final byte or the number
    std::uint16_t usage = 0;  // the key (0 for a keypad character)
    Mods own{};               // modifiers the sequence means of itself
    bool fixed = false;       // Own alone: the modifier parameter is not read
    char keypad = 0;          // the keypad character, where Usage is 0
};

constexpr SequenceKey Keypad(int code, char c) { return {code, 0, {}, false, c}; }
constexpr std::uint16_t F(int n) { return usage::Function_Key(n); }

// ESC [ 1;5 A and ESC O A alike: cursor keys, Home, End, F1, F2, F4.
constexpr SequenceKey kCursorFinals[] = {
    {'A', usage::Up},  {'B', usage::Down}, {'C', usage::Right}, {'D', usage::Left}, {'E', kCentreKey},
    {'F', usage::End}, {'H', usage::Home}, {'P', F(1)},         {'Q', F(2)},        {'S', F(4)},
};

// CSI alone: back tab, and rxvt's Shift-arrows (ESC [ a).  CSI R is F3
// only where it is no cursor position report.
constexpr SequenceKey kCsiFinals[] = {
    {'Z', usage::Tab, kShift},         {'a', usage::Up, kShift, true},   {'b', usage::Down, kShift, true},
    {'c', usage::Right, kShift, true}, {'d', usage::Left, kShift, true},
};
constexpr SequenceKey kCsiF3{'R', F(3)};

// SS3 alone: F3, rxvt's Ctrl-arrows (ESC O a), and the keypad in
// application mode.
constexpr SequenceKey kSs3Finals[] = {
    {'R', F(3)},
    {'a', usage::Up, kCtrl, true},
    {'b', usage::Down, kCtrl, true},
    {'c', usage::Right, kCtrl, true},
    {'d', usage::Left, kCtrl, true},
    {'M', usage::Enter},
    Keypad('X', '='),
    Keypad('j', '*'),
    Keypad('k', '+'),
    Keypad('l', ','),
    Keypad('m', '-'),
    Keypad('n', '.'),
    Keypad('o', '/'),
    Keypad('p', '0'),
    Keypad('q', '1'),
    Keypad('r', '2'),
    Keypad('s', '3'),
    Keypad('t', '4'),
    Keypad('u', '5'),
    Keypad('v', '6'),
    Keypad('w', '7'),
    Keypad('x', '8'),
    Keypad('y', '9'),
};

// "CSI n ~" (and rxvt's ^ $ @ endings), with the Shift that rxvt and the
// Linux console fold into F13..F20.
constexpr SequenceKey kTildeNumbers[] = {
    {1, usage::Home},   {7, usage::Home},   {2, usage::Insert},   {3, usage::Delete}, {4, usage::End},
    {8, usage::End},    {5, usage::PageUp}, {6, usage::PageDown}, {11, F(1)},         {12, F(2)},
    {13, F(3)},         {14, F(4)},         {15, F(5)},           {17, F(6)},         {18, F(7)},
    {19, F(8)},         {20, F(9)},         {21, F(10)},          {23, F(11)},        {24, F(12)},
    {25, F(3), kShift}, {26, F(4), kShift}, {28, F(5), kShift},   {29, F(6), kShift}, {31, F(7), kShift},
    {32, F(8), kShift}, {33, F(9), kShift}, {34, F(10), kShift},
};

// kitty's codes of the keys that type no text of their own ("CSI code u").
constexpr SequenceKey kKittyCodes[] = {
    Keypad(57399, '0'),   Keypad(57400, '1'),   Keypad(57401, '2'),     Keypad(57402, '3'),
    Keypad(57403, '4'),   Keypad(57404, '5'),   Keypad(57405, '6'),     Keypad(57406, '7'),
    Keypad(57407, '8'),   Keypad(57408, '9'),   Keypad(57409, '.'),     Keypad(57410, '/'),
    Keypad(57411, '*'),   Keypad(57412, '-'),   Keypad(57413, '+'),     {57414, usage::Enter},
    Keypad(57415, '='),   Keypad(57416, ','),   {57417, usage::Left},   {57418, usage::Right},
    {57419, usage::Up},   {57420, usage::Down}, {57421, usage::PageUp}, {57422, usage::PageDown},
    {57423, usage::Home}, {57424, usage::End},  {57425, usage::Insert}, {57426, usage::Delete},
    {57427, kCentreKey},
};

template <std::size_t N>
const SequenceKey* Find(const SequenceKey (&table)[N], int code) {
    for (const SequenceKey& k : table)
        if (k.code == code) return &k;
    return nullptr;
}

// The key a table row stands for, with the sequence's modifier parameter
// and the modifiers held from outside.
InputEvent Key_Of(const SequenceKey& k, Mods parameter, Mods extra) {
    if (k.usage == 0) return Keypad_Key(k.keypad);
    return Pc_Key(k.usage, (k.fixed ? k.own : parameter | k.own) | extra);
}

using text::Decode_Utf8;
using text::Utf8Char;

// Parameters of a control sequence: up to 16, each with up to 4
// colon-separated parts; -1 where a number is left out.
struct Params {
    static constexpr int kMax = 16;
    std::array<std::array<int, 4>, kMax> value;
    int count = 0;

    Params() {
        for (auto& p : value) p.fill(-1);
    }
    int Get(int k, int absent) const { return Part(k, 0, absent); }
    int Part(int k, int j, int absent) const {
        if (k >= count || value[k][j] < 0) return absent;
        return value[k][j];
    }
};

// Reads parameter bytes from s[i]; returns the index after them. Private
// marker bytes among the numbers make the sequence one we do not know.
std::size_t Read_Params(std::span<const std::uint8_t> s, std::size_t i, Params& p, bool& unknown) {
    int k = 0, j = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        const std::uint8_t b = s[i];
        if (b >= '0' && b <= '9') {
            if (k < Params::kMax && j < 4) {
                int& v = p.value[k][j];
                v = std::min((v < 0 ? 0 : v) * 10 + (b - '0'), 9'999'999);
            }
        } else if (b == ';') {
            ++k;
            j = 0;
        } else if (b == ':') {
            ++j;
        } else if (b >= 0x3C && b <= 0x3F) {
            unknown = true;
        } else {
            break;
        }
        any = true;
    }
    p.count = any ? std::min(k + 1, Params::kMax) : 0;
    return i;
}

}  // namespace

void KeyDecoder::Feed(std::span<const std::uint8_t> bytes, std::uint64_t now_ms, Modifiers held) {
    // New bytes first: whatever came since the last read belongs after what
    // is pending, however late it is read.  Only Take, with nothing new,
    // times the pending bytes out.
    held_ = held;
    if (bytes.empty()) return;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    last_byte_ms_ = now_ms;
    Decode(false);
}

std::vector<InputEvent> KeyDecoder::Take(std::uint64_t now_ms) {
    Flush_If_Due(now_ms);
    return std::exchange(events_, {});
}

std::optional<std::uint64_t> KeyDecoder::Pending_Timeout() const {
    if (pending_.empty() && !skipping_) return std::nullopt;
    return last_byte_ms_ + kEscapeTimeoutMs;
}

void KeyDecoder::Flush_If_Due(std::uint64_t now_ms) {
    if (pending_.empty() && !skipping_) return;
    if (now_ms >= last_byte_ms_ && now_ms - last_byte_ms_ >= kEscapeTimeoutMs) Decode(true);
}

void KeyDecoder::Decode(bool timed_out) {
    std::size_t pos = 0;
    while (true) {
        while (skipping_ && pos < pending_.size()) {
            const std::uint8_t b = pending_[pos];
            if (b < 0x20 || b > 0x7E) {
                skipping_ = false;  // not part of the sequence: decoded as it is
            } else {
                ++pos;
                if (b >= 0x40) skipping_ = false;  // its final byte
            }
        }
        if (pos >= pending_.size()) break;
        const auto rest = std::span<const std::uint8_t>(pending_).subspan(pos);
        Step step = Parse(rest);
        if (step.status == Status::NeedMore) {
            if (!timed_out) break;
            step = Timed_Out(rest);
        }
        pos += std::max<std::size_t>(step.used, 1);
        if (step.starts_skipping) skipping_ = true;
        if (step.takes_cursor_report) --cursor_reports_expected_;
        if (step.takes_status_report) --status_reports_expected_;
        if (step.event) {
            if (step.event->kind == EventKind::Mouse) mouse_ = step.event->mouse;
            events_.push_back(std::move(*step.event));
        }
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
    if (timed_out) skipping_ = false;
}

// Incomplete input whose time is up: an Esc key for an escape (the rest
// of an unfinished sequence is dropped; a second Esc stays an Esc of its
// own), a Latin-1 character for the lead byte of unfinished UTF-8. ESC O
// and ESC [ with nothing after them are Alt-Shift-O and Alt-[ (ESC and
// the character, as for any other Alt key), ESC P is Alt-Shift-P whatever
// follows.
KeyDecoder::Step KeyDecoder::Timed_Out(std::span<const std::uint8_t> s) const {
    if (s.size() == 2 && s[0] == kEsc && (s[1] == 'O' || s[1] == '[')) return Give(2, Character_Key(s[1], kAlt));
    // The start of an awaited cursor style report that never went on.
    if (s.size() >= 2 && s[0] == kEsc && s[1] == 'P') return Give(2, Character_Key('P', kAlt));
    if (s[0] == kEsc) {
        const bool double_escape = s.size() >= 2 && s[1] == kEsc;
        return Give(double_escape ? 1 : s.size(), Pc_Key(usage::Escape, {}));
    }
    return Give(1, Character_Key(s[0], {}));
}

std::optional<InputEvent> KeyDecoder::Eight_Bit_Key(std::uint8_t byte, bool alt) const {
    const char32_t c = (*eight_bit_)[byte - 0x80];
    if (c == 0) return InputEvent::Bell(0xFFFD);
    return Character_Key(c, alt ? kAlt : Mods{});
}

KeyDecoder::Step KeyDecoder::Parse(std::span<const std::uint8_t> s) const {
    for (const KeyString& k : key_strings_) {
        if (s.size() >= k.bytes.size() && std::equal(k.bytes.begin(), k.bytes.end(), s.begin(),
                                                     [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }))
            return Give(k.bytes.size(), InputEvent::Key(k.scan, k.character), true);
    }
    const std::uint8_t b = s[0];
    if (b == kEsc) return Parse_Escape(s);
    if (b < 0x80) return Give(1, Character_Key(b, {}));
    if (eight_bit_) return Give(1, Eight_Bit_Key(b, false));
    const Utf8Char u = Decode_Utf8(s);
    if (u.status == Utf8Char::NeedMore) return More();
    // Not UTF-8: read as Latin-1, as a terminal in an 8-bit locale sends it.
    if (u.status == Utf8Char::Invalid) return Give(1, Character_Key(b, {}));
    return Give(u.length, Character_Key(u.code_point, {}));
}

KeyDecoder::Step KeyDecoder::Parse_Escape(std::span<const std::uint8_t> s) const {
    if (s.size() < 2) return More();
    const std::uint8_t b = s[1];
    if (b == '[') return Parse_Control_Sequence(s, 2, false);
    if (b == 'O') return Parse_Ss3(s, 2, false);
    if (b == 'P' && status_reports_expected_ > 0)
        if (auto step = Parse_Status_String(s)) return *step;
    if (b == ']' && status_reports_expected_ > 0)
        if (auto step = Parse_Palette_Report(s)) return *step;
    if (b == kEsc) {
        // ESC before a key's sequence is Alt (rxvt); otherwise the first ESC
        // is an Esc of its own.
        if (s.size() < 3) return More();
        if (s[2] == '[' || s[2] == 'O') {
            const auto inner = s.subspan(1);
            Step step = s[2] == '[' ? Parse_Control_Sequence(inner, 2, true) : Parse_Ss3(inner, 2, true);
            if (step.status == Status::NeedMore) return step;
            if (step.from_key_sequence) {
                ++step.used;
                return step;
            }
        }
        return Give(1, Pc_Key(usage::Escape, {}));
    }
    if (b == 0x09) return Give(2, Pc_Key(usage::Tab, kShift));  // Linux console
    if (b < 0x20 && b != 0x08 && b != 0x0D) return Give(1, Pc_Key(usage::Escape, {}));
    // ESC and a character: the character typed with Alt.
    std::size_t length = 1;
    char32_t c = b;
    if (b >= 0x80 && eight_bit_) {
        auto event = Eight_Bit_Key(b, true);
        if (!event) return Give(1, Pc_Key(usage::Escape, {}));
        return Give(2, std::move(event));
    }
    if (b >= 0x80) {
        const Utf8Char u = Decode_Utf8(s.subspan(1));
        if (u.status == Utf8Char::NeedMore) return More();
        if (u.status == Utf8Char::Ok) {
            length = u.length;
            c = u.code_point;
        }
    }
    auto event = Character_Key(c, kAlt);
    if (!event) return Give(1, Pc_Key(usage::Escape, {}));  // nothing to take the Alt
    return Give(1 + length, std::move(event));
}

namespace {
// The text of a capability answer's hex digits ("323536" is "256");
// nothing where they are not pairs of hex digits.
std::optional<std::string> From_Hex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (char c : hex.substr(i, 2)) {
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + digit;
        }
        text += char(value);
    }
    return text;
}

// The colour count of an XTGETTCAP answer's text, "name=value" in hex, for
// "colors" (or termcap's "Co"); nothing for another capability.
std::vector<int> Colour_Count(std::string_view text) {
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return {};
    auto name = From_Hex(text.substr(0, equals));
    auto value = From_Hex(text.substr(equals + 1));
    if (!name || !value || (*name != "colors" && *name != "Co") || value->empty() || value->size() > 9) return {};
    int count = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return {};
        count = count * 10 + (c - '0');
    }
    return {count};
}
}  // namespace

// DCS 1 $ r Ps SP q ST (a valid request: the cursor style Ps) or
// DCS 0 $ r ST (not known); DCS 1 + r name = value ST (a capability, in
// hex) or DCS 0 + r ST; ST being ESC \ or BEL.
std::optional<KeyDecoder::Step> KeyDecoder::Parse_Status_String(std::span<const std::uint8_t> s) const {
    static constexpr std::string_view kHead = "\x1bP?$r";
    std::size_t i = 0;
    for (; i < kHead.size(); ++i) {
        if (i >= s.size()) return More();
        const bool fits = kHead[i] == '?'   ? (s[i] == '0' || s[i] == '1')
                          : kHead[i] == '$' ? (s[i] == '$' || s[i] == '+')
                                            : s[i] == std::uint8_t(kHead[i]);
        if (!fits) return std::nullopt;
    }
    const bool valid = s[2] == '1';
    const bool capability = s[3] == '+';
    std::string text;
    for (; i < s.size() && i <= kMaxSequence; ++i) {
        const std::uint8_t b = s[i];
        const bool bel = b == 0x07;
        if (b == kEsc || bel) {
            if (!bel && i + 1 >= s.size()) return More();
            if (!bel && s[i + 1] != '\\') return std::nullopt;
            Step step = Give(i + (bel ? 1 : 2), std::nullopt);
            step.takes_status_report = true;
            if (capability) {
                step.event = InputEvent::Reply(ReplyKind::ColourCount, valid ? Colour_Count(text) : std::vector<int>{});
                return step;
            }
            std::vector<int> numbers;
            // "2 q": the style's number, a space, q.
            if (valid && text.size() >= 3 && text.compare(text.size() - 2, 2, " q") == 0) {
                int style = 0;
                bool digits = true;
                for (std::size_t k = 0; k + 2 < text.size(); ++k) {
                    digits = digits && text[k] >= '0' && text[k] <= '9';
                    if (digits) style = style * 10 + (text[k] - '0');
                }
                if (digits && style <= 6) numbers.push_back(style);
            }
            step.event = InputEvent::Reply(ReplyKind::CursorStyle, std::move(numbers));
            return step;
        }
        text += char(b);
    }
    if (i > kMaxSequence) return std::nullopt;
    return More();
}

// OSC 4 ; index ; colour ST (the colour as rgb:rrrr/gggg/bbbb), ST being
// ESC \ or BEL.
std::optional<KeyDecoder::Step> KeyDecoder::Parse_Palette_Report(std::span<const std::uint8_t> s) const {
    static constexpr std::string_view kHead = "\x1b]4;";
    std::size_t i = 0;
    for (; i < kHead.size(); ++i) {
        if (i >= s.size()) return More();
        if (s[i] != std::uint8_t(kHead[i])) return std::nullopt;
    }
    int index = 0;
    std::size_t digits = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 4; ++i, ++digits) index = index * 10 + (s[i] - '0');
    if (i >= s.size()) return More();
    if (digits == 0 || s[i] != ';') return std::nullopt;
    for (++i; i < s.size() && i <= kMaxSequence; ++i) {
        const std::uint8_t b = s[i];
        if (b == 0x07 || b == kEsc) {
            if (b == kEsc && i + 1 >= s.size()) return More();
            if (b == kEsc && s[i + 1] != '\\') return std::nullopt;
            Step step = Give(i + (b == 0x07 ? 1 : 2), InputEvent::Reply(ReplyKind::PaletteEntry, {index}));
            step.takes_status_report = true;
            return step;
        }
        if (b < 0x20) return std::nullopt;
    }
    if (i > kMaxSequence) return std::nullopt;
    return More();
}

// Over-long sequences are judged on their first kMaxSequence + 1 bytes
// alone, so that the bytes after them, and where reads cut them, change
// nothing.
static std::span<const std::uint8_t> Judged_Part(std::span<const std::uint8_t> s) {
    return s.first(std::min(s.size(), kMaxSequence + 1));
}

KeyDecoder::Step KeyDecoder::Parse_Control_Sequence(std::span<const std::uint8_t> whole, std::size_t start,
                                                    bool alt) const {
    const auto s = Judged_Part(whole);
    const Mods extra = Mods{held_.shift, held_.alt, held_.ctrl} | (alt ? kAlt : Mods{});
    std::size_t i = start;
    if (i >= s.size()) return More();

    if (s[i] == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
        if (i + 1 >= s.size()) return More();
        const std::uint8_t f = s[i + 1];
        if (f >= 'A' && f <= 'E') return Give(i + 2, Pc_Key(F(f - 'A' + 1), extra), true);
        return Drop(f >= 0x40 && f <= 0x7E ? i + 2 : i + 1);  // some other ESC [ [ x
    }

    std::uint8_t marker = 0;
    if (s[i] >= 0x3C && s[i] <= 0x3F) marker = s[i++];
    Params p;
    bool unknown = false;
    i = Read_Params(s, i, p, unknown);
    int intermediates = 0;
    for (; i < s.size(); ++i) {
        const std::uint8_t b = s[i];
        if (b == '$' && marker == 0 && intermediates == 0) break;  // rxvt's Shift ending
        if (b < 0x20 || b > 0x2F) break;
        ++intermediates;
    }
    if (i >= s.size()) {
        if (i > kMaxSequence) return Drop(i, true);
        return More();
    }
    const std::uint8_t final = s[i];
    if (final != '$' && (final < 0x40 || final > 0x7E)) {
        return Drop(i);  // cut short by a byte that is no part of it
    }
    const std::size_t used = i + 1;
    if (unknown || intermediates != 0 || i > kMaxSequence) return Drop(used);

    const auto key = [&](const SequenceKey& k, Mods m) -> Step { return Give(used, Key_Of(k, m, extra), true); };
    const auto character = [&](int code, Mods m) -> Step {
        if (code < 0 || code > 0x10FFFF) return Drop(used);
        return Give(used, Character_Key(static_cast<char32_t>(code), m | extra), true);
    };
    const auto reply = [&](ReplyKind kind, std::vector<int> numbers) -> Step {
        return Give(used, InputEvent::Reply(kind, std::move(numbers)));
    };

    if ((marker == '=' || marker == '<') && final == 'c') {
        std::vector<int> numbers;
        for (int k = 0; k < p.count; ++k) numbers.push_back(p.Get(k, 0));
        return reply(marker == '=' ? ReplyKind::CtermAttributes : ReplyKind::CtermCapabilities, std::move(numbers));
    }
    if (marker == '<') {
        if ((final != 'M' && final != 'm') || p.count < 3) return Drop(used);
        return Give(used, Sgr_Mouse(p.Get(0, 0), p.Get(1, 1), p.Get(2, 1), final == 'm'));
    }
    if (marker == '?') {
        switch (final) {
            case 'u':
                return reply(ReplyKind::KeyboardFlags, {p.Get(0, 0)});
            case 'c': {
                std::vector<int> numbers;
                for (int k = 0; k < p.count; ++k) numbers.push_back(p.Get(k, 0));
                return reply(ReplyKind::DeviceAttributes, std::move(numbers));
            }
            case 'R': {
                Step step = reply(ReplyKind::CursorPosition, {p.Get(0, 1), p.Get(1, 1)});
                step.takes_cursor_report = cursor_reports_expected_ > 0;
                return step;
            }
            default:
                return Drop(used);
        }
    }
    if (marker == '>' && final == 'c') {
        std::vector<int> numbers;
        for (int k = 0; k < p.count; ++k) numbers.push_back(p.Get(k, 0));
        return reply(ReplyKind::SecondaryAttributes, std::move(numbers));
    }
    if (marker != 0) return Drop(used);

    if (final == 'M' && p.count == 0) {  // X10 mouse: three bytes follow
        if (s.size() < used + 3) return More();
        const auto coordinate = [&](std::size_t k) { return std::max(s[used + k] - 32, 0); };
        const int b = coordinate(0);
        const bool release = (b & 3) == 3 && (b & 32) == 0;
        return Give(used + 3, Sgr_Mouse(b, coordinate(1), coordinate(2), release));
    }

    const Mods m = From_Parameter(p.Get(1, 1));
    if (const SequenceKey* k = Find(kCursorFinals, final)) return key(*k, m);
    if (const SequenceKey* k = Find(kCsiFinals, final)) return key(*k, m);
    switch (final) {
        case 'R': {
            // xterm's modified F3 reads like a cursor position report at row 1.
            const bool f3 = p.count == 0 || (p.count == 2 && p.Get(0, 1) == 1 && p.Get(1, 1) >= 2);
            if (cursor_reports_expected_ > 0 || !f3) {
                Step step = reply(ReplyKind::CursorPosition, {p.Get(0, 1), p.Get(1, 1)});
                step.takes_cursor_report = cursor_reports_expected_ > 0;
                return step;
            }
            return key(kCsiF3, m);
        }
        case 't':
            if (p.Get(0, 0) == 8 && p.count >= 3) return reply(ReplyKind::WindowSize, {p.Get(1, 0), p.Get(2, 0)});
            return Drop(used);
        case 'u': {
            // kitty: CSI code[:alternates] ; modifiers[:event] ; text u
            if (p.Part(1, 1, 1) == 3) return Drop(used);  // a release
            const int code = p.Get(0, -1);
            const Mods km = From_Parameter(p.Get(1, 1));
            if (const SequenceKey* k = Find(kKittyCodes, code)) return key(*k, km);
            if (code >= 0xE000 && code <= 0xF8FF) return Drop(used);  // other keys of its own
            return character(code, km);
        }
        case '~':
            if (p.Get(0, -1) == 27 && p.count >= 3) {  // modifyOtherKeys: CSI 27 ; m ; code ~
                return character(p.Get(2, -1), From_Parameter(p.Get(1, 1)));
            }
            [[fallthrough]];
        case '^':
        case '$':
        case '@': {
            const int code = p.Get(0, -1);
            if (final == '~' && p.count == 1 && (code == 23 || code == 24) && held_.linux_console && held_.shift) {
                return Give(used, Pc_Key(F(code - 22), extra), true);  // the console's Shift-F1, Shift-F2
            }
            const SequenceKey* found = Find(kTildeNumbers, code);
            if (!found) return Drop(used);
            return key(*found, final == '~' ? m : final == '^' ? kCtrl : final == '$' ? kShift : kCtrl | kShift);
        }
        default:
            return Drop(used);
    }
}

KeyDecoder::Step KeyDecoder::Parse_Ss3(std::span<const std::uint8_t> whole, std::size_t start, bool alt) const {
    const auto s = Judged_Part(whole);
    const Mods extra = Mods{held_.shift, held_.alt, held_.ctrl} | (alt ? kAlt : Mods{});
    Params p;
    bool unknown = false;
    std::size_t i = Read_Params(s, start, p, unknown);
    if (i >= s.size()) {
        if (i > kMaxSequence) return Drop(i, true);
        return More();
    }
    const std::uint8_t final = s[i];
    if (final < 0x40 || final > 0x7E) return Drop(i);
    const std::size_t used = i + 1;
    if (unknown || i > kMaxSequence) return Drop(used);
    // A modifier, where there is one, is the last number: SS3 5 D, SS3 1;5 D.
    const Mods m = From_Parameter(p.Get(p.count >= 2 ? 1 : 0, 1));
    if (const SequenceKey* k = Find(kCursorFinals, final)) return Give(used, Key_Of(*k, m, extra), true);
    if (const SequenceKey* k = Find(kSs3Finals, final)) return Give(used, Key_Of(*k, m, extra), true);
    return Drop(used);
}

// A mouse report against the buttons held so far. b: the button number
// (0 left, 1 middle, 2 right, 3 none) plus 4 Shift, 8 Alt, 16 Ctrl,
// 32 motion, 64 wheel, 128 the extra buttons.
std::optional<InputEvent> KeyDecoder::Sgr_Mouse(int b, int x, int y, bool release) const {
    if ((b & (64 | 128)) != 0) return std::nullopt;  // the wheel and extra buttons
    MouseReport r = mouse_;
    r.column = std::max(x, 1);
    r.row = std::max(y, 1);
    r.motion = (b & 32) != 0;
    const int button = b & 3;
    const auto set = [&](bool held) {
        if (button == 0) r.left = held;
        if (button == 1) r.middle = held;
        if (button == 2) r.right = held;
    };
    if (button == 3) {
        if (release || r.motion) r.left = r.middle = r.right = false;
    } else if (r.motion) {
        // Motion changes no button: the buttons held are those whose press was
        // seen (rxvt reports plain motion with button bits 0, as xterm reports
        // a drag with the left button).
    } else {
        set(!release);
    }
    return InputEvent::Mouse(r);
}

}  // namespace platform::terminal
