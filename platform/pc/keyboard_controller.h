#pragma once
// The keyboard and its BIOS buffer: keys the host types queue behind the
// 15-key buffer in the BIOS data area and move into it as it has room and
// the keyboard interrupt may run, so that a paste loses nothing; Ctrl-Break
// sets the BIOS break flag and a signal the run time takes.
#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

class Bus;

class KeyboardController {
public:
    // The BIOS keyboard buffer holds 15 keys (16 words, one always free).
    static constexpr int BiosCapacity = 15;

    explicit KeyboardController(Bus& bus) : bus_(bus) {}

    // An empty buffer and queue, no break: the BIOS's pointers set in the
    // data area.
    void Start_Up();

    // ----- the host's side -----
    // A key as the BIOS stores it: scan code in the high byte, character in
    // the low byte.
    void Type_Key(std::uint8_t scan, std::uint8_t character);
    void Press_Ctrl_Break();

    // ----- the machine's side -----
    // What the keyboard interrupt would do now: move queued keys into the
    // BIOS buffer while it has room (not while interrupts are off).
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

    Bus& bus_;
    std::deque<std::uint16_t> host_keys_;
    bool break_pending_ = false;
};

}  // namespace platform
