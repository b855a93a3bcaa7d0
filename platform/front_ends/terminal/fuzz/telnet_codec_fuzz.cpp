// Fuzz target: the telnet framing of a door's connection on any bytes.
//
// What must hold for every input:
// - nothing crashes, nothing is reported by the sanitizers;
// - the data bytes never outnumber the bytes read;
// - reads cut at any points decode the same as one read of all the bytes;
// - any data sent framed by the encoder (FFh doubled) and cut into reads
//   anywhere comes back as the same data, each CR NUL and CR LF read as
//   the CR alone, also after the garbage, once the ends of subnegotiations
//   (IAC SE) and a telnet command (IAC NOP) have put the decoder back
//   between commands.
//
// Input layout (FuzzedDataProvider): the seed of the cut points, the
// length of the garbage, the garbage, then the data.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/front_ends/terminal/telnet_codec.h"

namespace {

using platform::terminal::TelnetCodec;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "telnet_codec_fuzz: %s\n", what);
    std::abort();
}

std::string Decode_In_Reads(TelnetCodec& codec, const std::string& bytes, std::mt19937& random) {
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % 7);
        codec.Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, n), out);
        at += n;
    }
    return std::string(out.begin(), out.end());
}

// Data as the far end means it: each CR NUL and CR LF as the CR alone.
std::string Meant(const std::string& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        out += data[i];
        if (data[i] == '\r' && i + 1 < data.size() && (data[i + 1] == '\0' || data[i + 1] == '\n')) ++i;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider input(bytes, size);
    std::mt19937 random(input.ConsumeIntegral<std::uint32_t>());
    std::string garbage = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 256));
    std::string data = input.ConsumeRemainingBytesAsString();

    TelnetCodec whole, parts;
    std::vector<std::uint8_t> once;
    whole.Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(garbage.data()), garbage.size()),
                 once);
    Check(once.size() <= garbage.size(), "more data bytes than bytes read");
    Check(Decode_In_Reads(parts, garbage, random) == std::string(once.begin(), once.end()),
          "reads cut elsewhere decode otherwise");

    // Back between commands, whatever the garbage left: IAC SE twice ends
    // a subnegotiation even one cut after its IAC, and takes the place of
    // an option's byte or a CR's follower; IAC NOP after it finds the
    // decoder between commands.  What the reset decodes to is dropped.
    const std::string reset("\xff\xf0\xff\xf0\xff\xf1", 6);
    Decode_In_Reads(parts, reset, random);
    std::string framed = TelnetCodec::Encode(data);
    Check(framed.size() >= data.size(), "the encoder lost bytes");
    Check(Decode_In_Reads(parts, framed, random) == Meant(data), "framed data did not come back");
    return 0;
}
