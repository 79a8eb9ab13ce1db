/*
 * Flushes standard output before ending the process, so buffered text gets out.
 */
#include "frame/exit.h"

#include <cstdio>

#include "platform/platform.h"

void exitConfigurationError() {
    std::fflush(stdout);
    platform::exitProcess(1);
}
