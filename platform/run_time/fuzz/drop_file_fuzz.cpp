// Fuzz target: the reader of a door's drop file (DOOR32.SYS), outside input
// a board writes, on any text.
//
// What must hold for every input:
// - nothing crashes, nothing is reported by the sanitizers;
// - a text refused has a reason;
// - a drop file taken holds only what its lines allow: a connection of
//   0, 1 or 2, a telnet connection with its socket, names of at most 80
//   characters with no control character, the numbers in their ranges;
// - what was taken, written out again as DOOR32.SYS, is read back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/run_time/door.h"

namespace {

using platform::DropFile;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "drop_file_fuzz: %s\n", what);
    std::abort();
}

bool Plain(const std::string& s) {
    if (s.size() > 80) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return s.empty() || (s.front() != ' ' && s.back() != ' ');
}

std::string Written(const DropFile& d) {
    std::string out;
    for (const std::string& line :
         {std::to_string(int(d.connection)), std::to_string(d.handle), std::to_string(d.speed), d.board,
          std::to_string(d.user_number), d.real_name, d.alias, std::to_string(d.security_level),
          std::to_string(d.minutes_left), std::string(d.ansi ? "1" : "0"), std::to_string(d.node)})
        out += line + "\r\n";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    std::string error;
    std::optional<DropFile> d = platform::Parse_Drop_File(text, error);
    if (!d) {
        Check(!error.empty(), "refused without a reason");
        return 0;
    }
    Check(int(d->connection) >= 0 && int(d->connection) <= 2, "a connection of no kind");
    Check(d->connection != DropFile::Connection::Telnet || d->handle >= 0, "telnet without its socket");
    Check(d->handle >= -1 && d->handle <= 65535, "a handle out of range");
    Check(d->minutes_left >= -1000000 && d->minutes_left <= 1000000, "minutes out of range");
    Check(Plain(d->board) && Plain(d->real_name) && Plain(d->alias), "a name with a control character");
    std::string again_error;
    std::optional<DropFile> again = platform::Parse_Drop_File(Written(*d), again_error);
    Check(again.has_value(), "written out again, refused");
    Check(Written(*again) == Written(*d), "written out again, read otherwise");
    return 0;
}
