// The terminfo database, read through the system's terminfo library.  Kept
// apart because <term.h> defines capability names as macros.
#include <term.h>

#include "platform/front_ends/terminal/terminal_profile.h"

namespace platform::terminal {

std::optional<int> Terminfo_Colours(const std::string& term) {
    if (term.empty()) return std::nullopt;
    TERMINAL* previous = cur_term;
    int status = 0;
    std::optional<int> colours;
    if (setupterm(term.c_str(), -1, &status) == 0) {  // OK
        int n = tigetnum("colors");
        if (n >= 0) colours = n;
        del_curterm(cur_term);
    }
    set_curterm(previous);
    return colours;
}

}  // namespace platform::terminal
