#pragma once
// The machine's host: what the machine needs from whatever runs it and
// presents it to its user (the front ends: the headless recorder the tests
// use, the terminal, the window, the web page).  The machine calls these at
// its own points (a delay, a poll for input, a tone); a host feeds input
// into the machine with the machine's input operations and reads the screen
// state straight from the machine's VGA (see text_frame.h).  Declared here,
// below the front ends, so that the PC includes nothing above it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

class Machine;

class Host {
public:
    virtual ~Host() = default;

    // Whether this host offers a mouse; the machine then installs its
    // mouse driver.
    virtual bool Has_Mouse() const = 0;

    // Monotonic time in microseconds since the program started.
    virtual std::uint64_t Now_Us() = 0;

    // The program waits Us microseconds.  Input that arrives meanwhile must
    // reach the machine (keys typed during a delay wait in the keyboard
    // buffer).  The headless front end advances its virtual clock exactly.
    virtual void Delay(Machine& machine, std::uint64_t us) = 0;

    // Cheap, frequent: called whenever the program polls the keyboard or the
    // mouse.  Deliver input that is due, present the screen if it is time.
    virtual void Pump(Machine& machine) = 0;

    // The program is polling for input and none has come.  A live front end
    // shows the screen and blocks until input arrives or it has something
    // of its own to do (blink, a repaint), so that a waiting program costs
    // no CPU; the headless front end moves its clock to the next scripted
    // input.
    virtual void Idle(Machine& machine) = 0;

    // The speaker: a tone of Hz, or silence for 0.
    virtual void Tone(unsigned hz) = 0;

    // How the host's file names spell the code page 437 character Code
    // (80h..FFh, and the pictures of 01h..1Fh and 7Fh): its bytes in the
    // codeset the user's file names are in, empty where that codeset cannot
    // hold it (the character is then left out of the name, as a DOS name
    // leaves out what it cannot hold).  Nothing: the names are UTF-8.
    virtual std::optional<std::string_view> File_Name_Spelling(std::uint8_t /*code*/) const { return std::nullopt; }

    // A DAC block write happened (a fade step).
    virtual void Palette_Written(Machine&) {}

    virtual void Program_Started(Machine&) {}
    // The program ends with Status; the machine is still intact.
    virtual void Program_Ended(Machine&, int /*status*/) {}
};

}  // namespace platform
