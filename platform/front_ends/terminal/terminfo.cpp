// The terminfo database, read through the system's terminfo library.  Kept
// apart because <term.h> defines capability names as macros.
#include <term.h>

#include "platform/front_ends/terminal/terminal_profile.h"

namespace platform::terminal {

std::optional<TerminfoEntry> Terminfo_Entry(const std::string& term) {
    if (term.empty()) return std::nullopt;
    TERMINAL* previous = cur_term;
    int status = 0;
    std::optional<TerminfoEntry> entry;
    if (setupterm(term.c_str(), -1, &status) == 0) {  // OK
        entry.emplace();
        int n = tigetnum("colors");  // -1 when the entry has none
        entry->colours = n > 0 ? n : 0;
        entry->background_colour_erase = tigetflag("bce") > 0;
        auto text = [](const char* name) {
            char* value = tigetstr(name);  // null when absent, -1 when not a string
            return value && value != reinterpret_cast<char*>(-1) ? std::string(value) : std::string();
        };
        entry->acs = {text("acsc"), text("smacs"), text("rmacs"), text("enacs")};
        entry->auto_margins = tigetflag("am") > 0;
        entry->holds_at_margin = tigetflag("xenl") > 0;
        for (const KeyCapability& k : Key_Capabilities()) {
            std::string value = text(k.name);
            if (!value.empty()) entry->keys.emplace_back(k.name, value);
        }
        del_curterm(cur_term);
    }
    set_curterm(previous);
    return entry;
}

}  // namespace platform::terminal
