// The machine's I/O ports: which adapter answers where.  The VGA decodes its
// own registers (vga_ports.cpp); an adapter older than the EGA has none of
// the 3C0h..3CFh group, a colour adapter no status port at 3BAh and a
// monochrome one none at 3DAh.
#include "platform/pc/machine.h"

namespace platform {

namespace {
bool Ega_Register(std::uint16_t port) { return port >= 0x3C0 && port <= 0x3CF; }
}  // namespace

PLATFORM_BUS_PATH void Machine::Port_Out(std::uint16_t port, std::uint8_t value) {
    bool ega_or_vga = config_.adapter == AdapterKind::Vga || config_.adapter == AdapterKind::Ega;
    if (!ega_or_vga && Ega_Register(port)) return;
    if (vga_.Port_Out(port, value)) Touch();
}

std::uint8_t Machine::Port_In(std::uint16_t port) {
    std::uint8_t value = Read_Port(port);
    if (on_port_read) on_port_read(port, value);
    return value;
}

std::uint8_t Machine::Read_Port(std::uint16_t port) {
    bool ega_or_vga = config_.adapter == AdapterKind::Vga || config_.adapter == AdapterKind::Ega;
    if (!ega_or_vga && Ega_Register(port)) return 0xFF;
    switch (port) {
        case 0x3BA:
            return config_.adapter == AdapterKind::Cga ? 0xFF : vga_.Read_Status(Now_Us());
        case 0x3DA:
            return config_.adapter == AdapterKind::Monochrome ? 0xFF : vga_.Read_Status(Now_Us());
        default:
            return vga_.Port_In(port);
    }
}

}  // namespace platform
