// The telnet framing of a door's connection, both ways.  Out: every data
// byte FFh doubled.  In: telnet commands (FFh and what follows: an option's
// three bytes, a subnegotiation up to its end) taken out, FFh FFh one data
// byte, and CR followed by NUL or LF read as the CR alone, as Enter.  Input
// may be cut into reads anywhere.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::terminal {

class TelnetCodec {
public:
    static std::string Encode(std::string_view data);
    // The data bytes of Input, appended to Out.
    void Decode(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out);

private:
    enum class State { Data, Command, Option, Sub, SubCommand, AfterCr };
    State state_ = State::Data;
};

}  // namespace platform::terminal
