// Process services shared by both backends: the environment and the heap.
#include <sys/sysinfo.h>

#include <cstdint>
#include <cstdlib>

#include "platform/faults.h"
#include "platform/platform.h"

namespace platform {

const char* environment(const char* name) {
    return name ? std::getenv(name) : nullptr;
}

// The run-time on DOS reports what is left of conventional memory; here the
// free physical memory stands in, capped to what the 32-bit answer can hold.
uint32_t freeMemory() {
    constexpr uint64_t most = 0xFFFFFFFFu;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return static_cast<uint32_t>(most);
    uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    uint64_t bytes = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
    return static_cast<uint32_t>(bytes > most ? most : bytes);
}

void* allocate(size_t size) {
#ifdef PELDRA_FAULT_INJECTION
    if (faults::strike(faults::Kind::Allocate, nullptr, nullptr)) return nullptr;
#endif
    // A zero-sized request still gets a block of its own, as on DOS.
    return std::calloc(size ? size : 1, 1);
}

void release(void* block) {
    std::free(block);
}

}  // namespace platform
