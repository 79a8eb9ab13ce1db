// What the file services' two files share: paths_posix.cpp (host paths,
// folders, directory searches) and files_posix.cpp (handles, DOS error
// numbers from errno).
#pragma once

#include <cstdint>
#include <ctime>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/dos_errors.h"
#include "platform/faults.h"

namespace platform::hostfiles {

// paths_posix.cpp

std::string resolve(const char* dosPath);
uint16_t missingAt(const std::string& path);
void packModificationTime(time_t when, uint16_t* packedTimeOut, uint16_t* packedDateOut);

// Runs a call that builds host paths; running out of memory on the way is
// dos::insufficientMemory, never an exception.
template <class Call>
uint16_t guarded(Call&& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return dos::insufficientMemory;
    } catch (const std::length_error&) {
        return dos::insufficientMemory;
    }
}

// files_posix.cpp

uint16_t dosErrorFor(int error, const std::string& path = std::string());
#ifdef PELDRA_FAULT_INJECTION  // test builds only
bool injected(faults::Kind kind, uint16_t* status, uint32_t* amount = nullptr);
#endif

}  // namespace platform::hostfiles
