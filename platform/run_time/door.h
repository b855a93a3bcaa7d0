#pragma once
// A door: the program started by a bulletin board for one caller, with the
// path of the board's DOOR32.SYS drop file.  The drop file is read here
// (it is outside input: every line is checked, none of it names a path or
// a command), and the door's session is kept here: whether the program
// runs as a door, when the caller's time is up and what then runs, and
// how a file written in a door keeps the one it replaces.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's command-line arguments (after its name), kept by main.
void Set_Arguments(int argc, char** argv);
const std::vector<std::string>& Arguments();

// DOOR32.SYS, eleven lines.
struct DropFile {
    enum class Connection { Local = 0, Serial = 1, Telnet = 2 };
    Connection connection = Connection::Local;
    int handle = -1;    // the telnet socket's descriptor, inherited
    long speed = 0;     // bits per second
    std::string board;  // the board's software and version
    long user_number = 0;
    std::string real_name, alias;
    long security_level = 0;
    long minutes_left = 0;
    bool ansi = false;  // emulation 1 (or above): the caller has ANSI
    long node = 0;
};

// The drop file's text read, or nothing with a one-line reason: a line
// missing, a number that is not one or out of its range.  Text lines are
// kept only up to their first control character.
std::optional<DropFile> Parse_Drop_File(std::string_view text, std::string& error);
// The file at Path read (at most 4 KiB) and parsed.
std::optional<DropFile> Read_Drop_File(const std::string& path, std::string& error);

// The session of a door, set by the program's entry before the program
// runs.
void Door_Begin(std::optional<std::uint64_t> time_up_at_us);
void Door_End();
bool In_Door();

// What the program does when the caller's time is up: apply runs its
// closing sequence.  Run once, from the console's key checks, when the
// machine's clock passes the time set by Door_Begin.
using TimeUpProcedure = void (*)();
void Set_Time_Up_Procedure(TimeUpProcedure procedure);
// The caller's time has run out (the note the terminal shows says so).
bool Door_Time_Is_Up();
// Called by the console's key checks; runs the time-up procedure once when
// the time is up.
void Check_Door_Time(std::uint64_t now_us);
inline constexpr std::string_view TimeUpNote = " Your time on the board is up for this call: apply is closing. ";

// In a door, a file about to be replaced by Replacement's rename keeps
// its contents under the first free numbered name beside it
// ("TheD-cod.zor" as "TheD-cod.1.zor", then ".2" ...), so that two callers
// whose handles share their first four letters keep both applications.
// Renames Temporary over Target; the folder is locked meanwhile, so that
// callers saving at once each keep the file the other wrote.  Returns
// 0 or an errno.
int Door_Replace(const std::string& temporary, const std::string& target);
// The numbered name N for Target.
std::string Numbered_Name(const std::string& target, int n);

}  // namespace platform
