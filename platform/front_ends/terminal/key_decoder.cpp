// Terminal input decoding: escape sequences, UTF-8 text and control bytes
// turned into BIOS key words, Ctrl-Break, mouse reports and query replies.
#include "platform/front_ends/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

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
      static constexpr const char* kNames[] = {"KeyboardFlags", "DeviceAttributes", "CursorPosition",
                                               "WindowSize", "SecondaryAttributes", "CursorStyle",
                                               "CtermAttributes", "CtermCapabilities"};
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

struct Mods {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

Mods operator|(Mods a, Mods b) { return {a.shift || b.shift, a.alt || b.alt, a.ctrl || b.ctrl}; }

constexpr Mods kShift{true, false, false};
constexpr Mods kAlt{false, true, false};
constexpr Mods kCtrl{false, false, true};

// The modifier parameter of xterm and kitty: 1 + (Shift 1, Alt 2, Ctrl 4);
// the higher bits (Super, Hyper, Meta, Caps Lock, Num Lock) are ignored.
Mods From_Parameter(int m) {
  if (m < 2) return {};
  const int bits = m - 1;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// Keys that have no character of their own; order matters for Named_Key.
enum class Named : std::uint8_t {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Center, Right, End, Down, PgDn, Ins, Del,
  Tab, Enter, Backspace, Esc,
};

Named Function_Key(int n) { return static_cast<Named>(static_cast<int>(Named::F1) + n - 1); }

// The BIOS word for a named key. As on a PC, Alt takes precedence over
// Ctrl, and Ctrl over Shift.
InputEvent Named_Key(Named key, Mods m) {
  const int k = static_cast<int>(key);
  if (key <= Named::F10) {
    return InputEvent::Key(static_cast<std::uint8_t>((m.alt ? 0x68 : m.ctrl ? 0x5E : m.shift ? 0x54 : 0x3B) + k), 0);
  }
  if (key <= Named::F12) {
    const int j = k - static_cast<int>(Named::F11);
    return InputEvent::Key(static_cast<std::uint8_t>((m.alt ? 0x8B : m.ctrl ? 0x89 : m.shift ? 0x87 : 0x85) + j), 0);
  }
  if (key <= Named::Del) {
    // plain (and Shift), Ctrl, Alt; the keypad's centre key has no Alt form.
    static constexpr std::uint8_t kCursor[][3] = {
        {0x47, 0x77, 0x97}, {0x48, 0x8D, 0x98}, {0x49, 0x84, 0x99}, {0x4B, 0x73, 0x9B},
        {0x4C, 0x8F, 0x4C}, {0x4D, 0x74, 0x9D}, {0x4F, 0x75, 0x9F}, {0x50, 0x91, 0xA0},
        {0x51, 0x76, 0xA1}, {0x52, 0x92, 0xA2}, {0x53, 0x93, 0xA3},
    };
    const auto& row = kCursor[k - static_cast<int>(Named::Home)];
    return InputEvent::Key(row[m.alt ? 2 : m.ctrl ? 1 : 0], 0);
  }
  switch (key) {
    case Named::Tab:
      if (m.alt) return InputEvent::Key(0xA5, 0x00);
      if (m.ctrl) return InputEvent::Key(0x94, 0x00);
      return InputEvent::Key(0x0F, m.shift ? 0x00 : 0x09);
    case Named::Enter:
      return InputEvent::Key(0x1C, m.alt ? 0x00 : m.ctrl ? 0x0A : 0x0D);
    case Named::Backspace:
      return InputEvent::Key(0x0E, m.alt ? 0x00 : m.ctrl ? 0x7F : 0x08);
    default:  // Esc
      return InputEvent::Key(0x01, m.alt ? 0x00 : 0x1B);
  }
}

// Scan codes of the US keyboard's character keys, by ASCII code.
constexpr std::array<std::uint8_t, 128> kScanOf = [] {
  std::array<std::uint8_t, 128> table{};
  // Each key as its unshifted and shifted character, from the given scan code.
  const auto row = [&table](const char* keys, std::uint8_t scan) {
    for (; keys[0] != '\0'; keys += 2, ++scan) {
      table[static_cast<unsigned char>(keys[0])] = scan;
      table[static_cast<unsigned char>(keys[1])] = scan;
    }
  };
  row("1!2@3#4$5%6^7&8*9(0)-_=+", 0x02);
  row("qQwWeErRtTyYuUiIoOpP[{]}", 0x10);
  row("aAsSdDfFgGhHjJkKlL;:'\"`~", 0x1E);
  row("\\|zZxXcCvVbBnNmM,<.>/?", 0x2B);
  table[' '] = 0x39;
  return table;
}();

bool Is_Letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A character typed with modifiers, as the BIOS word of its key; nothing
// for C1 controls; Bell for a character code page 437 cannot hold.
std::optional<InputEvent> Char_Key(char32_t c, Mods m) {
  switch (c) {
    case 0x08:
    case 0x7F:
      return Named_Key(Named::Backspace, m);
    case 0x09:
      return Named_Key(Named::Tab, m);
    case 0x0A:
    case 0x0D:
      return Named_Key(Named::Enter, m);
    case 0x1B:
      return Named_Key(Named::Esc, m);
    default:
      break;
  }
  if (c < 0x20) {  // a control character: the Ctrl form of its key
    if (c == 0x00) return InputEvent::Key(0x03, 0x00);
    if (c <= 0x1A) {
      if (c == 0x03 && !m.alt) return InputEvent::Break();
      const std::uint8_t scan = kScanOf['a' + c - 1];
      return InputEvent::Key(scan, m.alt ? 0 : static_cast<std::uint8_t>(c));
    }
    static constexpr std::uint8_t kScans[] = {0x2B, 0x1B, 0x07, 0x0C};  // 1Ch..1Fh
    return InputEvent::Key(kScans[c - 0x1C], static_cast<std::uint8_t>(c));
  }
  if (c < 0x7F) {
    auto ch = static_cast<std::uint8_t>(c);
    const std::uint8_t scan = kScanOf[ch];
    if (m.alt) {
      if (ch == ' ') return InputEvent::Key(0x39, 0x20);
      // The top row's Alt codes (Alt-1 .. Alt-=) are 78h..83h.
      if (scan >= 0x02 && scan <= 0x0D) return InputEvent::Key(static_cast<std::uint8_t>(scan + 0x76), 0);
      return InputEvent::Key(scan, 0);
    }
    if (m.ctrl) {
      if (Is_Letter(c)) {
        if ((ch | 0x20) == 'c') return InputEvent::Break();
        return InputEvent::Key(scan, static_cast<std::uint8_t>(ch & 0x1F));
      }
      switch (ch) {
        case '2': case '@': return InputEvent::Key(0x03, 0x00);
        case '6': case '^': return InputEvent::Key(0x07, 0x1E);
        case '-': case '_': return InputEvent::Key(0x0C, 0x1F);
        case '[': case '{': return InputEvent::Key(0x1A, 0x1B);
        case ']': case '}': return InputEvent::Key(0x1B, 0x1D);
        case '\\': case '|': return InputEvent::Key(0x2B, 0x1C);
        default: break;  // no Ctrl form: the plain character
      }
    }
    if (m.shift && ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 0x20);
    return InputEvent::Key(scan, ch);
  }
  if (c >= 0x80 && c < 0xA0) return std::nullopt;
  if (auto code = text::Unicode_To_Cp437(c)) return InputEvent::Key(0, *code);
  return InputEvent::Bell(c);
}

// A key of the numeric keypad giving a character (Num Lock on).
InputEvent Keypad_Key(char c) {
  switch (c) {
    case '*': return InputEvent::Key(0x37, '*');
    case '-': return InputEvent::Key(0x4A, '-');
    case '+': return InputEvent::Key(0x4E, '+');
    case '/': return InputEvent::Key(0x35, '/');
    case '.': case ',': return InputEvent::Key(0x53, static_cast<std::uint8_t>(c));
    case '=': return InputEvent::Key(0x0D, '=');
    default: break;
  }
  static constexpr std::uint8_t kDigits[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  return InputEvent::Key(kDigits[c - '0'], static_cast<std::uint8_t>(c));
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

// The key of a "CSI code ~" sequence (and rxvt's ^ $ @ forms), with the
// Shift that rxvt and the Linux console fold into F13..F20.
std::optional<std::pair<Named, Mods>> Tilde_Key(int code) {
  switch (code) {
    case 1: case 7: return std::pair{Named::Home, Mods{}};
    case 2: return std::pair{Named::Ins, Mods{}};
    case 3: return std::pair{Named::Del, Mods{}};
    case 4: case 8: return std::pair{Named::End, Mods{}};
    case 5: return std::pair{Named::PgUp, Mods{}};
    case 6: return std::pair{Named::PgDn, Mods{}};
    case 11: case 12: case 13: case 14: case 15: return std::pair{Function_Key(code - 10), Mods{}};
    case 17: case 18: case 19: case 20: case 21: return std::pair{Function_Key(code - 11), Mods{}};
    case 23: case 24: return std::pair{Function_Key(code - 12), Mods{}};
    case 25: case 26: return std::pair{Function_Key(code - 22), kShift};
    case 28: case 29: return std::pair{Function_Key(code - 23), kShift};
    case 31: case 32: case 33: case 34: return std::pair{Function_Key(code - 24), kShift};
    default: return std::nullopt;
  }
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
    if (step.takes_style_report) --style_reports_expected_;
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
  if (s.size() == 2 && s[0] == kEsc && (s[1] == 'O' || s[1] == '[')) return Give(2, Char_Key(s[1], kAlt));
  // The start of an awaited cursor style report that never went on.
  if (s.size() >= 2 && s[0] == kEsc && s[1] == 'P') return Give(2, Char_Key('P', kAlt));
  if (s[0] == kEsc) {
    const bool double_escape = s.size() >= 2 && s[1] == kEsc;
    return Give(double_escape ? 1 : s.size(), Named_Key(Named::Esc, {}));
  }
  return Give(1, Char_Key(s[0], {}));
}

std::optional<InputEvent> KeyDecoder::Eight_Bit_Key(std::uint8_t byte, bool alt) const {
  const char32_t c = (*eight_bit_)[byte - 0x80];
  if (c == 0) return InputEvent::Bell(0xFFFD);
  return Char_Key(c, alt ? kAlt : Mods{});
}

KeyDecoder::Step KeyDecoder::Parse(std::span<const std::uint8_t> s) const {
  for (const KeyString& k : key_strings_) {
    if (s.size() >= k.bytes.size() && std::equal(k.bytes.begin(), k.bytes.end(), s.begin(),
                                                 [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }))
      return Give(k.bytes.size(), InputEvent::Key(k.scan, k.character), true);
  }
  const std::uint8_t b = s[0];
  if (b == kEsc) return Parse_Escape(s);
  if (b < 0x80) return Give(1, Char_Key(b, {}));
  if (eight_bit_) return Give(1, Eight_Bit_Key(b, false));
  const Utf8Char u = Decode_Utf8(s);
  if (u.status == Utf8Char::NeedMore) return More();
  // Not UTF-8: read as Latin-1, as a terminal in an 8-bit locale sends it.
  if (u.status == Utf8Char::Invalid) return Give(1, Char_Key(b, {}));
  return Give(u.length, Char_Key(u.code_point, {}));
}

KeyDecoder::Step KeyDecoder::Parse_Escape(std::span<const std::uint8_t> s) const {
  if (s.size() < 2) return More();
  const std::uint8_t b = s[1];
  if (b == '[') return Parse_Control_Sequence(s, 2, false);
  if (b == 'O') return Parse_Ss3(s, 2, false);
  if (b == 'P' && style_reports_expected_ > 0)
    if (auto step = Parse_Status_String(s)) return *step;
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
    return Give(1, Named_Key(Named::Esc, {}));
  }
  if (b == 0x09) return Give(2, Named_Key(Named::Tab, kShift));  // Linux console
  if (b < 0x20 && b != 0x08 && b != 0x0D) return Give(1, Named_Key(Named::Esc, {}));
  // ESC and a character: the character typed with Alt.
  std::size_t length = 1;
  char32_t c = b;
  if (b >= 0x80 && eight_bit_) {
    auto event = Eight_Bit_Key(b, true);
    if (!event) return Give(1, Named_Key(Named::Esc, {}));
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
  auto event = Char_Key(c, kAlt);
  if (!event) return Give(1, Named_Key(Named::Esc, {}));  // nothing to take the Alt
  return Give(1 + length, std::move(event));
}

// DCS 1 $ r Ps SP q ST (a valid request: the cursor style Ps) or
// DCS 0 $ r ST (not known), ST being ESC \ or BEL.
std::optional<KeyDecoder::Step> KeyDecoder::Parse_Status_String(std::span<const std::uint8_t> s) const {
  static constexpr std::string_view kHead = "\x1bP?$r";
  std::size_t i = 0;
  for (; i < kHead.size(); ++i) {
    if (i >= s.size()) return More();
    const bool fits = kHead[i] == '?' ? (s[i] == '0' || s[i] == '1') : s[i] == std::uint8_t(kHead[i]);
    if (!fits) return std::nullopt;
  }
  const bool valid = s[2] == '1';
  std::string text;
  for (; i < s.size() && i <= kMaxSequence; ++i) {
    const std::uint8_t b = s[i];
    const bool bel = b == 0x07;
    if (b == kEsc || bel) {
      if (!bel && i + 1 >= s.size()) return More();
      if (!bel && s[i + 1] != '\\') return std::nullopt;
      Step step = Give(i + (bel ? 1 : 2), std::nullopt);
      step.takes_style_report = true;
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
    if (f >= 'A' && f <= 'E') return Give(i + 2, Named_Key(Function_Key(f - 'A' + 1), extra), true);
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

  const auto key = [&](Named n, Mods m) -> Step { return Give(used, Named_Key(n, m | extra), true); };
  const auto character = [&](int code, Mods m) -> Step {
    if (code < 0 || code > 0x10FFFF) return Drop(used);
    return Give(used, Char_Key(static_cast<char32_t>(code), m | extra), true);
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
  switch (final) {
    case 'A': return key(Named::Up, m);
    case 'B': return key(Named::Down, m);
    case 'C': return key(Named::Right, m);
    case 'D': return key(Named::Left, m);
    case 'E': return key(Named::Center, m);
    case 'F': return key(Named::End, m);
    case 'H': return key(Named::Home, m);
    case 'P': return key(Named::F1, m);
    case 'Q': return key(Named::F2, m);
    case 'S': return key(Named::F4, m);
    case 'Z': return key(Named::Tab, m | kShift);
    case 'a': return key(Named::Up, kShift);  // rxvt's Shift-arrows
    case 'b': return key(Named::Down, kShift);
    case 'c': return key(Named::Right, kShift);
    case 'd': return key(Named::Left, kShift);
    case 'R': {
      // xterm's modified F3 reads like a cursor position report at row 1.
      const bool f3 = p.count == 0 || (p.count == 2 && p.Get(0, 1) == 1 && p.Get(1, 1) >= 2);
      if (cursor_reports_expected_ > 0 || !f3) {
        Step step = reply(ReplyKind::CursorPosition, {p.Get(0, 1), p.Get(1, 1)});
        step.takes_cursor_report = cursor_reports_expected_ > 0;
        return step;
      }
      return key(Named::F3, m);
    }
    case 't':
      if (p.Get(0, 0) == 8 && p.count >= 3) return reply(ReplyKind::WindowSize, {p.Get(1, 0), p.Get(2, 0)});
      return Drop(used);
    case 'u': {
      // kitty: CSI code[:alternates] ; modifiers[:event] ; text u
      if (p.Part(1, 1, 1) == 3) return Drop(used);  // a release
      const int code = p.Get(0, -1);
      const Mods km = From_Parameter(p.Get(1, 1));
      if (code >= 57399 && code <= 57408) {
        return Give(used, Keypad_Key(static_cast<char>('0' + code - 57399)), true);
      }
      static constexpr char kKeypadChars[] = "./*-+";
      if (code >= 57409 && code <= 57413) return Give(used, Keypad_Key(kKeypadChars[code - 57409]), true);
      switch (code) {
        case 57414: return key(Named::Enter, km);
        case 57415: return Give(used, Keypad_Key('='), true);
        case 57416: return Give(used, Keypad_Key(','), true);
        case 57417: return key(Named::Left, km);
        case 57418: return key(Named::Right, km);
        case 57419: return key(Named::Up, km);
        case 57420: return key(Named::Down, km);
        case 57421: return key(Named::PgUp, km);
        case 57422: return key(Named::PgDn, km);
        case 57423: return key(Named::Home, km);
        case 57424: return key(Named::End, km);
        case 57425: return key(Named::Ins, km);
        case 57426: return key(Named::Del, km);
        case 57427: return key(Named::Center, km);
        default: break;
      }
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
        return key(Function_Key(code - 22), {});  // the console's Shift-F1, Shift-F2
      }
      const auto found = Tilde_Key(code);
      if (!found) return Drop(used);
      Mods km = final == '~' ? m : final == '^' ? kCtrl : final == '$' ? kShift : kCtrl | kShift;
      return key(found->first, km | found->second);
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
  const auto key = [&](Named n, Mods km) -> Step { return Give(used, Named_Key(n, km | extra), true); };
  const auto keypad = [&](char c) -> Step { return Give(used, Keypad_Key(c), true); };
  switch (final) {
    case 'P': return key(Named::F1, m);
    case 'Q': return key(Named::F2, m);
    case 'R': return key(Named::F3, m);
    case 'S': return key(Named::F4, m);
    case 'A': return key(Named::Up, m);
    case 'B': return key(Named::Down, m);
    case 'C': return key(Named::Right, m);
    case 'D': return key(Named::Left, m);
    case 'E': return key(Named::Center, m);
    case 'F': return key(Named::End, m);
    case 'H': return key(Named::Home, m);
    case 'a': return key(Named::Up, kCtrl);  // rxvt's Ctrl-arrows
    case 'b': return key(Named::Down, kCtrl);
    case 'c': return key(Named::Right, kCtrl);
    case 'd': return key(Named::Left, kCtrl);
    case 'M': return key(Named::Enter, m);  // the keypad, in application mode
    case 'X': return keypad('=');
    case 'j': return keypad('*');
    case 'k': return keypad('+');
    case 'l': return keypad(',');
    case 'm': return keypad('-');
    case 'n': return keypad('.');
    case 'o': return keypad('/');
    default:
      if (final >= 'p' && final <= 'y') return keypad(static_cast<char>('0' + final - 'p'));
      return Drop(used);
  }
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
