// Whatever way the process ends, the user's terminal gets its modes back.
// One precomputed restore string and the saved terminal settings, written
// with write(2) and tcsetattr (both safe in a signal handler) from atexit,
// the terminate handler and the handlers of every signal whose default
// action ends or stops the process (one it was started with ignored stays
// ignored).  Stopping (SIGTSTP, or SIGTTIN / SIGTTOU in the background)
// restores the terminal, and continuing (SIGCONT) in the foreground takes
// it over again with a notice on a pipe that the front end polls with the
// terminal; a resize leaves a notice too.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform::terminal {

// Notices on the pipe.
inline constexpr char NoticeResized = 'W';
inline constexpr char NoticeContinued = 'C';

// Starts guarding Fd: Saved are the settings to give back, Raw the ones the
// program runs in; Enter the bytes that set the program's terminal modes,
// Restore the bytes that reset them.  Returns false if the notice pipe
// cannot be made.
bool Guard_Start_Up(int fd, const termios& saved, const termios& raw, std::string_view enter, std::string_view restore);
// New mode strings (a keyboard mode was pushed after start-up).
void Guard_Set_Modes(std::string_view enter, std::string_view restore);
// Writes the enter string unless this taking of the terminal has written it
// already (a start in the background is taken over by the continue that
// brings it forward).  The modes are set once per taking, and the restore
// string is written only after them.
void Guard_Enter();
// Writes the restore string and the saved settings, once; later calls do
// nothing.  Safe in a signal handler; never waits on a terminal that does
// not read (at most RestoreWriteMs for the bytes, the settings at once).  While an answer of the terminal is
// still awaited, first takes it (up to ReplyWaitMs) so that it does not
// reach whatever reads the terminal next; input the program has not read
// is dropped with the settings' change.
void Guard_Restore();
// The front end has asked the terminal for its device attributes (or
// CTerm for its capabilities) and not yet had the answer (true), or has
// had it (false).
void Guard_Awaiting_Reply(bool awaiting);
inline constexpr int ReplyWaitMs = 300;
// The longest the restore bytes are offered to a terminal that does not
// take them (it has stopped reading its output): then they are given up.
inline constexpr int RestoreWriteMs = 250;
// A frame in synchronized output is being written (true) or has been
// written to its end (false): a restore meanwhile closes it first.  The
// close is sent only then, as a terminal may complain of a close without
// an open.
void Guard_Synchronized(bool open);
// After the terminal is restored for good: the handlers are taken back,
// and SIGINT is ignored from then on (the program is ending).
void Guard_Release();
// The terminal has been given back for a stop and not taken over since
// (the process was continued in the background): nothing is to be written
// to it until a continue notice.
bool Guard_Released();
// The read end of the notice pipe, -1 when not guarding.
int Guard_Notice_Fd();

}  // namespace platform::terminal
