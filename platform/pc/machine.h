#pragma once
// The virtual PC a program runs on: a real-mode address space with the
// interrupt vector table, the BIOS data area and the display adapter's
// window, the BIOS video, keyboard and mouse-driver services, and its units,
// one a file: the VGA (vga.h), the keyboard and its buffer
// (keyboard_controller.h), the mouse driver (mouse_driver.h), the speaker
// (speaker.h).  One Machine per running program.
//
// It has two faces.  The program sees the bus (bus.h): memory, ports,
// interrupts, the BIOS data area; the run time hands it out as The_Bus().
// The host (the front end, and the tests in its place) sees the rest: it
// types keys, moves the mouse, presses Ctrl-Break and reads the adapter's
// state to draw it and the speaker's to play it.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/pc/bus.h"
#include "platform/pc/host.h"
#include "platform/pc/interrupt_registers.h"
#include "platform/pc/keyboard_controller.h"
#include "platform/pc/mouse_driver.h"
#include "platform/pc/speaker.h"
#include "platform/pc/vga.h"

namespace platform {

struct MachineConfig {
    AdapterKind adapter = AdapterKind::Vga;
    // BIOS video mode in force when the program starts; a graphics mode
    // (for example 12h) leaves the adapter in graphics addressing.
    std::uint8_t initial_mode = 3;
    // Bytes the program's heap may hand out.
    std::size_t heap_capacity = 256 * 1024;
};

class Machine final : public Bus {
public:
    // Where the mouse driver's entry lies when there is one.
    static constexpr std::uint16_t MouseDriverSegment = 0xC800;
    // Mouse pixels: 8 per text cell.
    static constexpr int MouseWidth = MouseDriver::Width, MouseHeight = MouseDriver::Height;
    static constexpr int KeyboardCapacity = KeyboardController::BiosCapacity;
    static constexpr std::size_t HostKeyCapacity = KeyboardController::HostKeyCapacity;
    static constexpr std::uint64_t KeyWaitLimitUs = KeyboardController::KeyWaitLimitUs;
    static constexpr unsigned FullBufferBeepHz = KeyboardController::FullBufferBeepHz;
    static constexpr std::uint64_t FullBufferBeepUs = KeyboardController::FullBufferBeepUs;

    Machine(Host& front_end, const MachineConfig& config = {});
    // Back to the state of a machine just made with Config: memory, adapter,
    // BIOS data, keyboard, mouse and speaker (the mouse driver is there if
    // the front end has a mouse now).  Cheaper than making a new machine.
    void Reset(const MachineConfig& config);

    Host& Front_End() { return front_end_; }
    const MachineConfig& Config() const { return config_; }
    AdapterKind Adapter() const { return config_.adapter; }

    // ===== the bus: what the program reaches (bus.h) =====
    std::uint8_t Read_Byte(std::uint32_t linear) const override;
    void Write_Byte(std::uint32_t linear, std::uint8_t value) override;
    void Poke_Block(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* data, std::size_t count) override;
    void Port_Out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t Port_In(std::uint16_t port) override;
    void Call_Interrupt(std::uint8_t number, InterruptRegisters& regs) override;
    void Disable_Interrupts() override { interrupts_enabled_ = false; }
    void Enable_Interrupts() override { interrupts_enabled_ = true; }
    bool Interrupts_Enabled() const override { return interrupts_enabled_; }
    std::uint64_t Now_Us() override { return front_end_.Now_Us(); }
    void Delay_Us(std::uint64_t us) override;
    void Speaker_On(unsigned hz) override;
    void Speaker_Off() override;
    bool Break_Pending() const override { return keyboard_.Break_Pending(); }
    void Clear_Break() override { keyboard_.Clear_Break(); }
    void Flush_Keyboard() override { keyboard_.Flush(); }
    std::optional<std::string_view> File_Name_Spelling(std::uint8_t code) const override {
        return front_end_.File_Name_Spelling(code);
    }

    // ===== the host's face =====
    // ----- the screen, for front ends and tests -----
    const Vga& Display() const { return vga_; }
    Vga& Display_Mutable() { return vga_; }
    // Changes whenever anything a front end shows may have changed.
    std::uint64_t Screen_Generation() const { return screen_generation_; }

    // ----- input, fed by the front end -----
    // A key as the BIOS stores it: scan code in the high byte, character in
    // the low byte.  Keys queue on the host side (see HostKeyCapacity) and
    // move into the BIOS buffer as it has room.
    void Type_Key(std::uint8_t scan, std::uint8_t character) { keyboard_.Type_Key(scan, character); }
    // Keys dropped so far: the host queue full, or a key kept waiting too long.
    std::uint64_t Keys_Dropped() const { return keyboard_.Keys_Dropped(); }
    void Press_Ctrl_Break() { keyboard_.Press_Ctrl_Break(); }
    // Keys waiting in the BIOS buffer and behind it.
    int Keys_In_Bios_Buffer() const { return keyboard_.Keys_In_Bios_Buffer(); }
    std::size_t Keys_Queued() const { return keyboard_.Keys_Queued(); }

    bool Mouse_Installed() const { return mouse_.Installed(); }
    void Mouse_Move_By(int dx_pixels, int dy_pixels) { mouse_.Move_By(dx_pixels, dy_pixels); }
    void Mouse_Move_To(int x_pixels, int y_pixels) { mouse_.Move_To(x_pixels, y_pixels); }
    void Mouse_Buttons(bool left, bool right) { mouse_.Set_Buttons(left, right); }
    int Mouse_X() const { return mouse_.X(); }
    int Mouse_Y() const { return mouse_.Y(); }

    // ----- the speaker -----
    unsigned Speaker_Frequency() const { return speaker_.Frequency(); }

    // Optional observer of every memory store (tests use it to check what a
    // store sequence did and under which interrupt state).
    std::function<void(std::uint32_t linear, std::uint8_t value)> on_memory_write;
    // And of every port read, with the value it gave.
    std::function<void(std::uint16_t port, std::uint8_t value)> on_port_read;

private:
    void Install_Vectors();
    void Set_Video_Mode(std::uint8_t mode);
    void Int_10(InterruptRegisters& r);
    void Int_16(InterruptRegisters& r);
    void Int_33(InterruptRegisters& r);
    void Set_Cursor_Shape(std::uint16_t cx);
    void Set_Cursor_Position(std::uint8_t page, std::uint8_t row, std::uint8_t column);
    void Scroll_Window(InterruptRegisters& r, bool up);
    void Poll_Input();  // front end pump + move host keys into the BIOS buffer
    std::uint8_t Read_Port(std::uint16_t port);
    std::uint32_t Text_Base() const;
    PLATFORM_BUS_PATH void Touch() { ++screen_generation_; }

    Host& front_end_;
    MachineConfig config_;
    ZeroedArray<std::uint8_t> memory_;  // zeros until written: untouched pages stay out of memory
    Vga vga_;
    KeyboardController keyboard_{*this, front_end_, speaker_};
    platform::Speaker speaker_;
    MouseDriver mouse_;
    bool interrupts_enabled_ = true;
    int empty_polls_ = 0;
    std::uint64_t screen_generation_ = 0;
};

}  // namespace platform
