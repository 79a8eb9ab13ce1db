// What the terminal description says about the terminal, asked before the
// screen is set up. Kept apart because the description's header defines a
// macro for every capability name.
#pragma once

namespace platform::terminfo {

enum class TerminalType {
    Usable,
    Unknown,  // no description for the name
    Dumb,     // cannot address the cursor, or prints on paper
};

TerminalType checkTerminalType(const char* term, int fd);

}  // namespace platform::terminfo
