/*
 * A caller fills in the registers, passes the record by reference to Call_Interrupt and reads the
 * answers from the same record; the byte halves are computed from the words, so the two views
 * cannot disagree.
 */
#pragma once
#include <cstdint>

namespace platform {

// The register record with which a program raises a BIOS or driver service.
// Byte halves (AH/AL, ...) are the high/low bytes of the 16-bit fields.
struct InterruptRegisters {
    // Call_Interrupt overwrites Flags before it dispatches, so carry and zero start clear for each
    // service.
    std::uint16_t AX = 0, BX = 0, CX = 0, DX = 0, BP = 0, SI = 0, DI = 0, DS = 0, ES = 0, Flags = 0;

    // Masks at the x86 FLAGS positions: bits 0, 6 and 9.
    static constexpr std::uint16_t CarryFlag = 0x0001;
    static constexpr std::uint16_t ZeroFlag = 0x0040;
    static constexpr std::uint16_t InterruptFlag = 0x0200;

    std::uint8_t AH() const { return AX >> 8; }
    std::uint8_t AL() const { return AX & 0xFF; }
    std::uint8_t BH() const { return BX >> 8; }
    std::uint8_t BL() const { return BX & 0xFF; }
    std::uint8_t CH() const { return CX >> 8; }
    std::uint8_t CL() const { return CX & 0xFF; }
    std::uint8_t DH() const { return DX >> 8; }
    std::uint8_t DL() const { return DX & 0xFF; }
    // Keeps the other half: with AX = 1234h, Set_AH(0x56) gives 5634h.
    void Set_AH(std::uint8_t v) { AX = std::uint16_t((AX & 0x00FF) | (v << 8)); }
    void Set_AL(std::uint8_t v) { AX = std::uint16_t((AX & 0xFF00) | v); }
    void Set_BH(std::uint8_t v) { BX = std::uint16_t((BX & 0x00FF) | (v << 8)); }
    void Set_BL(std::uint8_t v) { BX = std::uint16_t((BX & 0xFF00) | v); }
    void Set_CH(std::uint8_t v) { CX = std::uint16_t((CX & 0x00FF) | (v << 8)); }
    void Set_CL(std::uint8_t v) { CX = std::uint16_t((CX & 0xFF00) | v); }
    void Set_DH(std::uint8_t v) { DX = std::uint16_t((DX & 0x00FF) | (v << 8)); }
    void Set_DL(std::uint8_t v) { DX = std::uint16_t((DX & 0xFF00) | v); }
    // Meaningful after a call; in a fresh record both tests give false.
    bool Zero() const { return Flags & ZeroFlag; }
    bool Carry() const { return Flags & CarryFlag; }
};

}  // namespace platform
