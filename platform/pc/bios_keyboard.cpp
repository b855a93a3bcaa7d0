// The BIOS keyboard (int 16h): the 15-key buffer in the BIOS data area, the
// host's key queue behind it and Ctrl-Break.
#include "platform/pc/machine.h"

#include "platform/pc/bios_data_area.h"

namespace platform {

using namespace bios_data;

bool Machine::Bios_Buffer_Peek(std::uint16_t& key) const {
    std::uint16_t head = Read_Word(BdaKeyHead), tail = Read_Word(BdaKeyTail);
    if (head == tail) return false;
    key = Read_Word(0x400 + head);
    return true;
}

bool Machine::Bios_Buffer_Pop(std::uint16_t& key) {
    if (!Bios_Buffer_Peek(key)) return false;
    std::uint16_t head = std::uint16_t(Read_Word(BdaKeyHead) + 2);
    if (head >= KeyBufferLast) head = KeyBufferFirst;
    Write_Word(BdaKeyHead, head);
    return true;
}

bool Machine::Bios_Buffer_Push(std::uint16_t key) {
    std::uint16_t tail = Read_Word(BdaKeyTail);
    std::uint16_t next = std::uint16_t(tail + 2);
    if (next >= KeyBufferLast) next = KeyBufferFirst;
    if (next == Read_Word(BdaKeyHead)) return false;  // full
    Write_Word(0x400 + tail, key);
    Write_Word(BdaKeyTail, next);
    return true;
}

int Machine::Keys_In_Bios_Buffer() const {
    int head = Read_Word(BdaKeyHead), tail = Read_Word(BdaKeyTail);
    int bytes = tail - head;
    if (bytes < 0) bytes += KeyBufferLast - KeyBufferFirst;
    return bytes / 2;
}

// A short beep for keys dropped, as the BIOS gives when its buffer is full:
// one for a run of drops (none again within a second), over whatever the
// program sounds, which is given back when it ends.
void Machine::Drop_Key_Beep() {
    ++keys_dropped_;
    const std::uint64_t now = front_end_.Now_Us();
    if (now < quiet_until_us_) return;
    quiet_until_us_ = now + 1'000'000;
    beep_ends_us_ = now + FullBufferBeepUs;
    beeping_ = true;
    front_end_.Tone(FullBufferBeepHz);
}

void Machine::Fill_Bios_Buffer() {
    const std::uint64_t now = front_end_.Now_Us();
    if (beeping_ && now >= beep_ends_us_) {
        beeping_ = false;
        front_end_.Tone(speaker_hz_);
    }
    // The keyboard interrupt does not run while interrupts are off.
    if (!interrupts_enabled_) return;
    while (!host_keys_.empty()) {
        if (now - host_keys_.front().since_us > KeyWaitLimitUs) {
            host_keys_.pop_front();
            Drop_Key_Beep();
            continue;
        }
        if (!Bios_Buffer_Push(host_keys_.front().key)) break;
        host_keys_.pop_front();
    }
}

void Machine::Queue_Key(std::uint16_t key) {
    if (host_keys_.size() >= HostKeyCapacity) {
        Drop_Key_Beep();
        return;
    }
    host_keys_.push_back({key, front_end_.Now_Us()});
}

void Machine::Type_Key(std::uint8_t scan, std::uint8_t character) {
    Queue_Key(std::uint16_t((scan << 8) | character));
    Fill_Bios_Buffer();
}

void Machine::Press_Ctrl_Break() {
    break_pending_ = true;
    Write_Byte(BdaBreakFlag, 0x80);
    // The BIOS puts a zero word into the buffer so that a waiting read wakes.
    host_keys_.push_back({0x0000, front_end_.Now_Us()});
    Fill_Bios_Buffer();
}

void Machine::Flush_Keyboard() {
    Write_Word(BdaKeyHead, Read_Word(BdaKeyTail));
    host_keys_.clear();
}

void Machine::Poll_Input() {
    front_end_.Pump(*this);
    Fill_Bios_Buffer();
}

void Machine::Int_16(InterruptRegisters& r) {
    std::uint16_t key;
    switch (r.AH()) {
        case 0x00:
        case 0x10:
            for (;;) {
                Poll_Input();
                if (Bios_Buffer_Pop(key)) break;
                front_end_.Idle(*this);
            }
            empty_polls_ = 0;
            r.AX = key;
            break;
        case 0x01:
        case 0x11:
            Poll_Input();
            if (Bios_Buffer_Peek(key)) {
                empty_polls_ = 0;
                r.AX = key;
                r.Flags &= ~InterruptRegisters::ZeroFlag;
            } else {
                r.Flags |= InterruptRegisters::ZeroFlag;
                // A program that asks again and again with nothing in between
                // is waiting: let the front end block instead of spinning.
                if (++empty_polls_ >= 2) front_end_.Idle(*this);
            }
            break;
        case 0x02:
            r.Set_AL(Read_Byte(BdaShiftFlags));
            break;
        default: break;
    }
}

}  // namespace platform
