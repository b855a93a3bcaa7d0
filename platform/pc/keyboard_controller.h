#pragma once
// The keyboard and its BIOS buffer: keys the host types queue behind the
// 15-key buffer in the BIOS data area and move into it as it has room and
// the keyboard interrupt may run; Ctrl-Break sets the BIOS break flag and a
// signal the run time takes.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

class Bus;
class Host;
class Speaker;

class KeyboardController {
public:
    // The BIOS keyboard buffer holds 15 keys (16 words, one always free).
    static constexpr int BiosCapacity = 15;
    // Behind it the host queues keys a paste brings faster than the program
    // reads them, up to this many; a key waiting there longer than
    // KeyWaitLimitUs is dropped.  Either way a dropped key beeps as a PC
    // does when its buffer is full, one short beep for a run of them.  So a
    // paste the program takes as it comes loses nothing, and one it
    // refuses key by key (a beep of 150 ms each) is given up on after the
    // limit: a key typed later waits at most the limit and the BIOS
    // buffer's 15 keys.
    static constexpr std::size_t HostKeyCapacity = 16384;
    static constexpr std::uint64_t KeyWaitLimitUs = 45'000'000;
    static constexpr unsigned FullBufferBeepHz = 880;
    static constexpr std::uint64_t FullBufferBeepUs = 120'000;

    // The buffer lives in Bus's BIOS data area; Host gives the time and
    // sounds the full-buffer beep, after which Speaker's tone comes back.
    KeyboardController(Bus& bus, Host& host, const Speaker& speaker) : bus_(bus), host_(host), speaker_(speaker) {}

    // An empty buffer and queue, no break, no beep: the BIOS's pointers set
    // in the data area.
    void Start_Up();

    // ----- the host's side -----
    // A key as the BIOS stores it: scan code in the high byte, character in
    // the low byte.
    void Type_Key(std::uint8_t scan, std::uint8_t character);
    void Press_Ctrl_Break();
    // Keys dropped so far: the host queue full, or a key kept waiting too long.
    std::uint64_t Keys_Dropped() const { return keys_dropped_; }

    // ----- the machine's side -----
    // What the keyboard interrupt would do now: end a full-buffer beep that
    // is over, move queued keys into the BIOS buffer while it has room (not
    // while interrupts are off).
    void Fill_Bios_Buffer();
    // The key at the buffer's head, left there or taken.
    bool Peek(std::uint16_t& key) const;
    bool Pop(std::uint16_t& key);
    int Keys_In_Bios_Buffer() const;
    std::size_t Keys_Queued() const { return host_keys_.size(); }
    void Flush();  // empties the BIOS buffer and the host queue
    bool Break_Pending() const { return break_pending_; }
    void Clear_Break() { break_pending_ = false; }

private:
    bool Push(std::uint16_t key);
    void Queue_Key(std::uint16_t key);
    void Drop_Key_Beep();

    Bus& bus_;
    Host& host_;
    const Speaker& speaker_;
    struct QueuedKey {
        std::uint16_t key;
        std::uint64_t since_us;
    };
    std::deque<QueuedKey> host_keys_;
    bool break_pending_ = false;
    std::uint64_t keys_dropped_ = 0;
    std::uint64_t beep_ends_us_ = 0;    // the full-buffer beep sounds until then
    std::uint64_t quiet_until_us_ = 0;  // no new beep for drops before then
    bool beeping_ = false;
};

}  // namespace platform
