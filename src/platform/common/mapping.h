// The mapped views' side of the fault signals (mapping_posix.cpp), for a
// backend's own fault handler.
#pragma once

namespace platform {

// Called from a handler of SIGBUS: true when address lies in a mapped view
// whose file was cut short; that page and the rest of the view then read as
// zeros (the access can be retried) and the view is marked cut.
bool rescueMappedFault(const void* address);

}  // namespace platform
