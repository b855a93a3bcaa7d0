// The keyboard: the 15-key buffer in the BIOS data area, the host's key
// queue behind it and Ctrl-Break.
#include "platform/pc/keyboard_controller.h"

#include "platform/pc/bios_data_area.h"
#include "platform/pc/bus.h"
#include "platform/pc/host.h"
#include "platform/pc/speaker.h"

namespace platform {

using namespace bios_data;

void KeyboardController::Start_Up() {
    host_keys_.clear();
    break_pending_ = false;
    keys_dropped_ = 0;
    beep_ends_us_ = quiet_until_us_ = 0;
    beeping_ = false;
    bus_.Write_Word(BdaKeyHead, KeyBufferFirst);
    bus_.Write_Word(BdaKeyTail, KeyBufferFirst);
    bus_.Write_Word(BdaKeyBufferStart, KeyBufferFirst);
    bus_.Write_Word(BdaKeyBufferEnd, KeyBufferLast);
    bus_.Write_Byte(BdaShiftFlags, 0);
    bus_.Write_Byte(BdaBreakFlag, 0);
}

bool KeyboardController::Peek(std::uint16_t& key) const {
    std::uint16_t head = bus_.Read_Word(BdaKeyHead), tail = bus_.Read_Word(BdaKeyTail);
    if (head == tail) return false;
    key = bus_.Read_Word(0x400 + head);
    return true;
}

bool KeyboardController::Pop(std::uint16_t& key) {
    if (!Peek(key)) return false;
    std::uint16_t head = std::uint16_t(bus_.Read_Word(BdaKeyHead) + 2);
    if (head >= KeyBufferLast) head = KeyBufferFirst;
    bus_.Write_Word(BdaKeyHead, head);
    return true;
}

bool KeyboardController::Push(std::uint16_t key) {
    std::uint16_t tail = bus_.Read_Word(BdaKeyTail);
    std::uint16_t next = std::uint16_t(tail + 2);
    if (next >= KeyBufferLast) next = KeyBufferFirst;
    if (next == bus_.Read_Word(BdaKeyHead)) return false;  // full
    bus_.Write_Word(0x400 + tail, key);
    bus_.Write_Word(BdaKeyTail, next);
    return true;
}

int KeyboardController::Keys_In_Bios_Buffer() const {
    int head = bus_.Read_Word(BdaKeyHead), tail = bus_.Read_Word(BdaKeyTail);
    int bytes = tail - head;
    if (bytes < 0) bytes += KeyBufferLast - KeyBufferFirst;
    return bytes / 2;
}

// A short beep for keys dropped, as the BIOS gives when its buffer is full:
// one for a run of drops (none again within a second), over whatever the
// program sounds, which is given back when it ends.
void KeyboardController::Drop_Key_Beep() {
    ++keys_dropped_;
    const std::uint64_t now = host_.Now_Us();
    if (now < quiet_until_us_) return;
    quiet_until_us_ = now + 1'000'000;
    beep_ends_us_ = now + FullBufferBeepUs;
    beeping_ = true;
    host_.Tone(FullBufferBeepHz);
}

void KeyboardController::Fill_Bios_Buffer() {
    const std::uint64_t now = host_.Now_Us();
    if (beeping_ && now >= beep_ends_us_) {
        beeping_ = false;
        host_.Tone(speaker_.Frequency());
    }
    // The keyboard interrupt does not run while interrupts are off.
    if (!bus_.Interrupts_Enabled()) return;
    while (!host_keys_.empty()) {
        if (now - host_keys_.front().since_us > KeyWaitLimitUs) {
            host_keys_.pop_front();
            Drop_Key_Beep();
            continue;
        }
        if (!Push(host_keys_.front().key)) break;
        host_keys_.pop_front();
    }
}

void KeyboardController::Queue_Key(std::uint16_t key) {
    if (host_keys_.size() >= HostKeyCapacity) {
        Drop_Key_Beep();
        return;
    }
    host_keys_.push_back({key, host_.Now_Us()});
}

void KeyboardController::Type_Key(std::uint8_t scan, std::uint8_t character) {
    Queue_Key(std::uint16_t((scan << 8) | character));
    Fill_Bios_Buffer();
}

void KeyboardController::Press_Ctrl_Break() {
    break_pending_ = true;
    bus_.Write_Byte(BdaBreakFlag, 0x80);
    // The BIOS puts a zero word into the buffer so that a waiting read wakes.
    host_keys_.push_back({0x0000, host_.Now_Us()});
    Fill_Bios_Buffer();
}

void KeyboardController::Flush() {
    bus_.Write_Word(BdaKeyHead, bus_.Read_Word(BdaKeyTail));
    host_keys_.clear();
}

}  // namespace platform
