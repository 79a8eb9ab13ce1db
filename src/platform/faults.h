// Fault injection for tests: makes the Nth call of one kind of file service
// fail. The switch exists only in builds with PELDRA_FAULT_INJECTION (the
// test build); the program built for use has none of it.
#pragma once

#include <cstdint>

#include "platform/dos_errors.h"

namespace platform::faults {

enum class Kind {
    Read,            // readHandle fails with the error number
    Write,           // writeHandle fails with the error number
    ShortWrite,      // writeHandle writes only `amount` bytes, status 0
    Seek,            // seekHandle fails
    Close,           // closeHandle fails (the handle is closed all the same)
    Open,            // openHandle / createHandle / appendHandle fail
    Device,          // the next call of any file service is a device-level failure
    Allocate,        // allocate returns null
    ReadOnlyFolder,  // folderReadOnly answers true
    CutMapped,       // viewCutShort first cuts the mapped file to `amount` bytes
    Map,             // mapFile refuses (the caller reads instead)
};

// Arms a fault: the `atCall`-th call (1 = the next one) of that kind fails;
// with `repeat` every later call fails too. errorNumber is the DOS error
// reported (Device ignores it). Arming replaces an earlier fault of the kind.
void arm(Kind kind, int atCall, uint16_t errorNumber = dos::accessDenied, bool repeat = false,
         uint32_t amount = 0);
// Disarms every fault.
void clear();
// How many faults of the kind have fired since the last clear.
int fired(Kind kind);

#ifdef PELDRA_FAULT_INJECTION
// Used by the layer itself: true when this call of the kind must fail.
bool strike(Kind kind, uint16_t* errorNumber, uint32_t* amount);
#endif

}  // namespace platform::faults
