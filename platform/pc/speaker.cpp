// The PC speaker: a tone of a given frequency until silenced, played by the
// front end.
#include "platform/pc/machine.h"

namespace platform {

void Machine::Speaker_On(unsigned hz) {
    speaker_hz_ = hz;
    front_end_.Tone(hz);
}

void Machine::Speaker_Off() {
    speaker_hz_ = 0;
    front_end_.Tone(0);
}

}  // namespace platform
