/*
 * Doubles FFh on the way out and strips telnet framing on the way in. Encode needs no state, while
 * Decode runs a state machine one byte at a time and keeps its state in the object. One
 * TelnetCodec must therefore see all the input of one connection, in order, for a command cut
 * between two reads to be recognised.
 */
#include "platform/front_ends/terminal/telnet_codec.h"

namespace platform::terminal {

namespace {
constexpr std::uint8_t Iac = 0xFF, Sb = 0xFA, Se = 0xF0, Will = 0xFB, Dont = 0xFE;
}

std::string TelnetCodec::Encode(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (char c : data) {
        out += c;
        if (static_cast<std::uint8_t>(c) == Iac) out += c;
    }
    return out;
}

void TelnetCodec::Decode(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out) {
    for (std::uint8_t b : input) {
        switch (state_) {
            case State::AfterCr:
                // Left before the byte is looked at, so that only the one byte right after a CR
                // can be swallowed.
                state_ = State::Data;
                if (b == 0x00 || b == 0x0A) break;  // CR NUL, CR LF: the CR was Enter
                // Another byte is ordinary input: CR CR gives two CRs, and CR FFh starts a
                // command.
                [[fallthrough]];
            case State::Data:
                if (b == Iac)
                    state_ = State::Command;
                else {
                    out.push_back(b);
                    if (b == 0x0D) state_ = State::AfterCr;
                }
                break;
            case State::Command:
                if (b == Iac) {
                    out.push_back(Iac);
                    state_ = State::Data;
                } else if (b == Sb) {
                    state_ = State::Sub;
                } else if (b >= Will && b <= Dont) {
                    state_ = State::Option;
                } else {
                    state_ = State::Data;  // a two-byte command (NOP, AYT, GA ...)
                }
                break;
            case State::Option:
                // The option's number is dropped whatever its value, even FFh.
                state_ = State::Data;
                break;
            case State::Sub:
                if (b == Iac) state_ = State::SubCommand;
                break;
            case State::SubCommand:
                // Only FFh F0h ends a subnegotiation; FFh FFh inside one is a doubled data byte
                // and leads back to Sub.
                state_ = b == Se ? State::Data : State::Sub;
                break;
        }
    }
}

}  // namespace platform::terminal
