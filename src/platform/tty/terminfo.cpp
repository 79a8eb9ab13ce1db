/*
 * Loads a terminal description just long enough to judge whether it can position the cursor,
 * leaving cur_term as found.
 */
#include "platform/tty/terminfo.h"

#include <curses.h>
#include <term.h>

namespace platform::terminfo {

TerminalType checkTerminalType(const char* term, int fd) {
    TERMINAL* before = cur_term;
    int error = 0;
    // With a non-null error pointer, setupterm returns on failure instead of printing and exiting.
    if (setupterm(term, fd, &error) != OK) {
        set_curterm(before);
        return TerminalType::Unknown;
    }
    const char* address = tigetstr("cup");
    bool canAddress = address != nullptr && address != reinterpret_cast<const char*>(-1);
    bool paper = tigetflag("hc") > 0 || tigetflag("gn") > 0;
    // Read the capabilities before this swap; it returns the loaded entry, no longer current, for
    // freeing.
    TERMINAL* checked = set_curterm(before);
    del_curterm(checked);
    return canAddress && !paper ? TerminalType::Usable : TerminalType::Dumb;
}

}  // namespace platform::terminfo
