// The terminal's input bytes decoded into what a PC keyboard and mouse
// driver would have delivered: BIOS keyboard-buffer words (scan code and
// character), Ctrl-Break, mouse reports, plus the answers to the terminal
// queries the front end sends.
//
// The decoder never reads a clock or a device: bytes come in with the time
// they were read, and an incomplete sequence (a lone Esc above all) becomes
// a key once kEscapeTimeoutMs have passed on the time given, with no byte
// following it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/front_ends/terminal/key_strings.h"

namespace platform::terminal {

enum class EventKind : std::uint8_t {
    Key,        // scan + character, as the BIOS keyboard buffer holds them
    CtrlBreak,  // Ctrl-C
    Mouse,      // an SGR (or X10) mouse report
    Bell,       // a character code page 437 cannot show: ring, deliver nothing
    Reply,      // a terminal's answer to one of the front end's queries
};

enum class ReplyKind : std::uint8_t {
    KeyboardFlags,        // CSI ? flags u          numbers: {flags}
    DeviceAttributes,     // CSI ? a ; b ; ... c    numbers: {a, b, ...}
    CursorPosition,       // CSI row ; col R        numbers: {row, col}
    WindowSize,           // CSI 8 ; rows ; cols t  numbers: {rows, cols}
    SecondaryAttributes,  // CSI > type ; version ; ... c  numbers: {type, version, ...}
    CursorStyle,          // DCS 1 $ r Ps SP q ST   numbers: {Ps}; none for DCS 0 $ r ST
    ColourCount,          // DCS 1 + r 636f6c6f7273 = hex ST ("colors")  numbers: {count};
                          // none for DCS 0 + r ST or another capability
    PaletteEntry,         // OSC 4 ; index ; colour ST  numbers: {index}
    CtermAttributes,      // CSI = 67;84;101;114;109;... c (CTerm's device attributes)
    CtermCapabilities,    // CSI < 0 ; what ; ... c      numbers: {0, what, ...}
};

struct MouseReport {
    int column = 1;  // 1-based text cell
    int row = 1;
    bool left = false;  // buttons held once this report is taken into account
    bool right = false;
    bool middle = false;
    bool motion = false;  // the pointer moved (rather than a button changing)
    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

struct InputEvent {
    EventKind kind = EventKind::Key;
    std::uint8_t scan = 0;                       // Key
    std::uint8_t character = 0;                  // Key; 0 for an extended key
    MouseReport mouse;                           // Mouse
    char32_t code_point = 0;                     // Bell: the character that was refused
    ReplyKind reply = ReplyKind::KeyboardFlags;  // Reply
    std::vector<int> numbers;                    // Reply

    // The keyboard-buffer word: scan code high, character low.
    std::uint16_t Bios_Word() const { return static_cast<std::uint16_t>(scan << 8 | character); }

    static InputEvent Key(std::uint8_t scan, std::uint8_t character);
    static InputEvent Break();
    static InputEvent Mouse(const MouseReport& report);
    static InputEvent Bell(char32_t refused);
    static InputEvent Reply(ReplyKind kind, std::vector<int> numbers);

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// One line for logs and test failures, e.g. "Key 2D/00", "Mouse 10,5 L".
std::string Describe(const InputEvent& event);

// Modifier keys known to be held from outside the byte stream (the Linux
// console's shift state), for keys whose bytes carry none.
struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    // Read from the Linux console, whose keymap sends F11 and F12's bytes
    // for Shift-F1 and Shift-F2.
    bool linux_console = false;
};

inline constexpr std::uint64_t kEscapeTimeoutMs = 25;

class KeyDecoder {
public:
    // Bytes read from the terminal at now_ms, appended to what is pending
    // (never timed out first: they may have arrived long before they were
    // read). Keys that need no following byte are decoded at once. held: modifiers to add to cursor, editing and
    // function keys that arrive without modifiers of their own.
    void Feed(std::span<const std::uint8_t> bytes, std::uint64_t now_ms, Modifiers held = {});

    // Everything decoded so far, in order; first turns incomplete input into
    // keys when kEscapeTimeoutMs have passed since its last byte.
    std::vector<InputEvent> Take(std::uint64_t now_ms);

    // When incomplete input is waiting: the time at which Take will flush it.
    std::optional<std::uint64_t> Pending_Timeout() const;

    // The terminal's characters come in an 8-bit codeset, not UTF-8: each
    // byte 80h..FFh is one character, Upper[byte - 80h] (0 where the codeset
    // has none: a bell).  By default bytes are read as UTF-8, with Latin-1
    // for bytes that are not.
    void Read_Eight_Bit(const std::array<char32_t, 128>& upper) { eight_bit_ = upper; }
    void Read_Utf8() { eight_bit_.reset(); }

    // The front end has asked for a cursor position report: the next
    // CSI row;col R is that report even where it reads like a modified F3.
    void Expect_Cursor_Report() { ++cursor_reports_expected_; }
    // The front end has asked for the cursor style (DECRQSS SP q): the next
    // DCS ... $ r ... ST is its answer, not Alt-Shift-P and more keys.
    void Expect_Cursor_Style_Report() { ++status_reports_expected_; }
    // The front end has asked for the terminal's colour count (XTGETTCAP
    // "colors"): the next DCS ... + r ... ST is its answer.
    void Expect_Colour_Count_Report() { ++status_reports_expected_; }
    // The front end has asked for a palette entry (OSC 4 ; index ; ?): the
    // next OSC 4 ; ... ST is its answer, not Alt-] and more keys.
    void Expect_Palette_Report() { ++status_reports_expected_; }
    // The terminal has answered all it will (its device attributes came).
    void Expect_No_Status_Reports() { status_reports_expected_ = 0; }

    // The terminal's own key strings, matched before any other reading.
    void Use_Key_Strings(KeyStrings keys) { key_strings_ = std::move(keys); }

private:
    enum class Status { Done, NeedMore };
    // One decoding step at the front of the pending bytes; applied to the
    // decoder's state only once it is taken.
    struct Step {
        Status status = Status::Done;
        std::size_t used = 0;
        std::optional<InputEvent> event;
        bool from_key_sequence = false;  // a key decoded from CSI/SS3 (may take Alt)
        bool starts_skipping = false;
        bool takes_cursor_report = false;
        bool takes_status_report = false;
    };
    static Step More() { return {Status::NeedMore, 0, std::nullopt, false, false, false, false}; }
    static Step Drop(std::size_t used, bool skip_rest = false) {
        return {Status::Done, used, std::nullopt, false, skip_rest, false, false};
    }
    static Step Give(std::size_t used, std::optional<InputEvent> event, bool key_sequence = false) {
        return {Status::Done, used, std::move(event), key_sequence, false, false, false};
    }

    void Flush_If_Due(std::uint64_t now_ms);
    void Decode(bool timed_out);
    Step Parse(std::span<const std::uint8_t> s) const;
    Step Parse_Escape(std::span<const std::uint8_t> s) const;
    Step Parse_Control_Sequence(std::span<const std::uint8_t> s, std::size_t start, bool alt) const;
    Step Parse_Ss3(std::span<const std::uint8_t> s, std::size_t start, bool alt) const;
    // DECRQSS's answer, where one is expected; nothing when S is not one.
    std::optional<Step> Parse_Status_String(std::span<const std::uint8_t> s) const;
    std::optional<Step> Parse_Palette_Report(std::span<const std::uint8_t> s) const;
    Step Timed_Out(std::span<const std::uint8_t> s) const;
    // A typed character of an 8-bit codeset (byte 80h..FFh) with modifiers.
    std::optional<InputEvent> Eight_Bit_Key(std::uint8_t byte, bool alt) const;
    std::optional<InputEvent> Sgr_Mouse(int b, int x, int y, bool release) const;

    std::vector<std::uint8_t> pending_;  // bytes of an unfinished sequence
    bool skipping_ = false;              // inside an over-long sequence, dropping to its end
    std::uint64_t last_byte_ms_ = 0;
    Modifiers held_;
    MouseReport mouse_;  // buttons held, last position
    int cursor_reports_expected_ = 0;
    int status_reports_expected_ = 0;  // cursor style, colour count and palette answers
    std::optional<std::array<char32_t, 128>> eight_bit_;
    std::vector<InputEvent> events_;
    KeyStrings key_strings_;
};

}  // namespace platform::terminal
