// The BIOS keyboard service (int 16h): reads and peeks at the keyboard
// buffer, the shift flags.
#include "platform/pc/machine.h"

#include "platform/pc/bios_data_area.h"

namespace platform {

using namespace bios_data;

void Machine::Poll_Input() {
    front_end_.Pump(*this);
    keyboard_.Fill_Bios_Buffer();
}

void Machine::Int_16(InterruptRegisters& r) {
    std::uint16_t key;
    switch (r.AH()) {
        case 0x00:
        case 0x10:
            for (;;) {
                Poll_Input();
                if (keyboard_.Pop(key)) break;
                front_end_.Idle(*this);
            }
            empty_polls_ = 0;
            r.AX = key;
            break;
        case 0x01:
        case 0x11:
            Poll_Input();
            if (keyboard_.Peek(key)) {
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
        default:
            break;
    }
}

}  // namespace platform
