// Process services shared by both backends: the environment and the heap.
#include <malloc.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/faults.h"
#include "platform/platform.h"

namespace platform {

const char* environment(const char* name) {
    return name ? std::getenv(name) : nullptr;
}

int64_t monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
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

namespace {

// The heap grows in steps this large, and each step is offered to the kernel
// for huge pages: a catalogue's directory nodes (tens of megabytes, one block
// each) then fault in a few large pages instead of thousands of small ones.
constexpr size_t heapStep = 32u << 20;
constexpr uintptr_t hugePage = 2u << 20;
uintptr_t adviseHeapFrom = 0;  // the heap's end when last advised

void adviseHeap(const void* block) {
    static bool started = false;
    if (!started) {
        started = true;
        mallopt(M_TOP_PAD, static_cast<int>(heapStep));
        adviseHeapFrom = reinterpret_cast<uintptr_t>(block);
    }
    // sbrk(0) reads the break the library keeps: no system call.
    uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (end <= adviseHeapFrom + hugePage) return;
    uintptr_t from = (adviseHeapFrom + hugePage - 1) & ~(hugePage - 1);
    if (from < end) madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
    adviseHeapFrom = end;
}

// A block of several huge pages (the directory table) lies outside the heap
// proper, in a mapping of its own: it is offered for huge pages as well,
// the whole mapping from its first page, so that it stays one mapping that
// the kernel can move or grow when the block is resized.
void adviseBlock(void* block, size_t size) {
    if (size < 2 * hugePage) return;
    constexpr uintptr_t page = 4096;
    uintptr_t start = reinterpret_cast<uintptr_t>(block);
    uintptr_t from = start & ~(page - 1);
    uintptr_t to = (start + size + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

void* allocate(size_t size) {
#ifdef PELDRA_FAULT_INJECTION
    if (faults::strike(faults::Kind::Allocate, nullptr, nullptr)) return nullptr;
#endif
    // A zero-sized request still gets a block of its own, as on DOS.
    void* block = std::calloc(size ? size : 1, 1);
    if (block) adviseHeap(block);
    if (block) adviseBlock(block, size);
    return block;
}

void release(void* block) {
    std::free(block);
}

void* reallocate(void* block, size_t size) {
#ifdef PELDRA_FAULT_INJECTION
    if (faults::strike(faults::Kind::Allocate, nullptr, nullptr)) return nullptr;
#endif
    void* resized = std::realloc(block, size ? size : 1);
    if (resized) adviseHeap(resized);
    if (resized) adviseBlock(resized, size);
    return resized;
}

}  // namespace platform
