// The PC speaker as the machine drives it: the unit keeps the tone, the
// host plays it.
#include "platform/pc/machine.h"

namespace platform {

void Machine::Speaker_On(unsigned hz) {
    speaker_.On(hz);
    front_end_.Tone(hz);
}

void Machine::Speaker_Off() {
    speaker_.Off();
    front_end_.Tone(0);
}

}  // namespace platform
