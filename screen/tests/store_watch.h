#pragma once
// Watches the stores into the colour text screen: how many, how many with
// interrupts on, and how many were not timed to a retrace (no status read
// since the previous store showing the display off or a vertical retrace).
#include "platform/pc/machine.h"
#include "platform/run_time/program.h"

namespace screen::testing {

struct StoreWatch {
    int stores = 0, with_interrupts_on = 0, outside_retrace = 0;

    void Start() {
        platform::Machine& m = platform::The_Machine();
        m.on_port_read = [this](std::uint16_t port, std::uint8_t value) {
            if (port == 0x3DA) in_retrace_ = value & 0x09;
        };
        m.on_memory_write = [this, &m](std::uint32_t linear, std::uint8_t) {
            if (linear < 0xB8000 || linear >= 0xB8000 + 4000) return;
            ++stores;
            if (m.Interrupts_Enabled()) ++with_interrupts_on;
            // A cell is two byte stores: the retrace read covers both.
            if (!in_retrace_) ++outside_retrace;
            if (linear & 1) in_retrace_ = false;
        };
    }
    void Stop() {
        platform::Machine& m = platform::The_Machine();
        m.on_memory_write = nullptr;
        m.on_port_read = nullptr;
    }

private:
    bool in_retrace_ = false;
};

}  // namespace screen::testing
