// The exit after a configuration file error: the program has not set up the
// screen yet and has printed its message on standard output.
#pragma once

// Flushes standard output and ends the program with exit code 1; the exit
// list restores the terminal and closes every stream.
[[noreturn]] void exitConfigurationError();
