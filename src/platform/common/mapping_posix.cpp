// Read-only views of open files (mmap). A file cut short under its view
// makes the pages past its new end unreadable: a read there raises SIGBUS.
// The handler here puts zero-filled pages in their place, from that page to
// the view's end, and marks the view cut; the read goes on over the zeros
// and the owner learns of the cut from viewCutShort at its next look.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/common/mapping.h"
#include "platform/faults.h"
#include "platform/platform.h"

namespace platform {

namespace {

struct ViewSlot {
    std::atomic<uintptr_t> base{0};  // 0: free
    std::atomic<size_t> length{0};   // the file's pages and one more
    std::atomic<int> cut{0};
    std::atomic<bool> writable{false};  // a private block (mapHandle)
    int fd = -1;
};

constexpr int slotCount = 8;
ViewSlot slots[slotCount];
std::atomic<size_t> pageBytes{0};
struct sigaction previousBusAction;

size_t pageSize() {
    size_t page = pageBytes.load(std::memory_order_relaxed);
    if (page == 0) {
        long got = sysconf(_SC_PAGESIZE);
        page = got > 0 ? static_cast<size_t>(got) : 4096;
        pageBytes.store(page, std::memory_order_relaxed);
    }
    return page;
}

void onBusError(int signal, siginfo_t* info, void* context) {
    int saved = errno;
    bool rescued = info && info->si_code > 0 && rescueMappedFault(info->si_addr);
    errno = saved;
    if (rescued) return;
    // Not ours: what was there before, or the default action (the fault
    // happens again on return; a sent signal is raised again).
    if (previousBusAction.sa_flags & SA_SIGINFO) {
        if (previousBusAction.sa_sigaction) previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
        previousBusAction.sa_handler(signal);
        return;
    }
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(signal, &deflt, nullptr);
    if (!info || info->si_code <= 0) raise(signal);
}

// Ours on SIGBUS, whatever was installed before (kept for the faults that
// are not in a view).
void installBusHandler() {
    struct sigaction current {};
    sigaction(SIGBUS, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onBusError) return;
    previousBusAction = current;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigaction(SIGBUS, &action, nullptr);
}

bool mappingRefused() {
    const char* off = environment("PELDRA_NO_MMAP");
    return off && *off && std::strcmp(off, "0") != 0;
}

#ifdef PELDRA_FAULT_INJECTION
// Cuts the file open on fd to size bytes, as another program would.
void cutFile(int fd, uint32_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int writer = open(path, O_WRONLY | O_CLOEXEC);
    if (writer < 0) return;
    if (ftruncate(writer, size) != 0) {
        // Nothing to do: the test that armed the fault sees no cut.
    }
    close(writer);
}
#endif

// Where the kernel maps a file's large pages in one entry each (2 MiB on
// x86-64): a view that begins on such a boundary has its cached pages
// mapped a huge page at a time, with a fault and a TLB entry per huge page
// rather than per few small ones.
constexpr size_t hugeBoundary = 2u << 20;

// length bytes of address space, read-only, reserved at a multiple of
// hugeBoundary (the slack on either side given back); null when there is
// none.
void* alignedArea(size_t length) {
    void* whole =
        mmap(nullptr, length + hugeBoundary, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (whole == MAP_FAILED) return nullptr;
    auto from = reinterpret_cast<uintptr_t>(whole);
    uintptr_t at = (from + hugeBoundary - 1) & ~static_cast<uintptr_t>(hugeBoundary - 1);
    if (at > from) munmap(whole, at - from);
    if (from + hugeBoundary > at)
        munmap(reinterpret_cast<void*>(at + length), from + hugeBoundary - at);
    return reinterpret_cast<void*>(at);
}

}  // namespace

bool rescueMappedFault(const void* address) {
    auto at = reinterpret_cast<uintptr_t>(address);
    size_t page = pageBytes.load(std::memory_order_relaxed);
    if (page == 0) return false;
    for (ViewSlot& slot : slots) {
        uintptr_t base = slot.base.load(std::memory_order_acquire);
        size_t length = slot.length.load(std::memory_order_relaxed);
        if (base == 0 || at < base || at >= base + length) continue;
        uintptr_t from = at & ~(static_cast<uintptr_t>(page) - 1);
        // A private block keeps the pages written to before the cut: only
        // the page missing becomes zeros (the next one faults in its turn).
        bool writable = slot.writable.load(std::memory_order_relaxed);
        void* zeros = mmap(reinterpret_cast<void*>(from), writable ? page : base + length - from,
                           writable ? PROT_READ | PROT_WRITE : PROT_READ,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) return false;
        slot.cut.store(1, std::memory_order_relaxed);
        return true;
    }
    return false;
}

uint16_t mapFile(int16_t handle, MappedView* view) {
    *view = MappedView();
#ifdef PELDRA_FAULT_INJECTION
    if (faults::strike(faults::Kind::Map, nullptr, nullptr)) return dos::accessDenied;
#endif
    if (mappingRefused()) return dos::accessDenied;
    struct stat info {};
    if (handle < 0 || fstat(handle, &info) != 0) return dos::invalidHandle;
    if (!S_ISREG(info.st_mode) || info.st_size <= 0) return dos::accessDenied;
    // The file's pages and one more must fit the address space (a 32-bit
    // build maps files of less than its size only).
    if (static_cast<uint64_t>(info.st_size) > SIZE_MAX / 2) return errFileTooLarge;
    int free = -1;
    for (int i = 0; i < slotCount && free < 0; ++i)
        if (slots[i].base.load(std::memory_order_relaxed) == 0) free = i;
    if (free < 0) return dos::tooManyOpenFiles;
    size_t page = pageSize();
    size_t size = static_cast<size_t>(info.st_size);
    // The file's pages and one page of zeros after them: a reader may look
    // past the last byte even when the file fills its last page.
    size_t length = (size + page - 1) / page * page + page;
    void* area = alignedArea(length);
    if (!area) return dos::insufficientMemory;
    if (mmap(area, size, PROT_READ, MAP_SHARED | MAP_FIXED, handle, 0) == MAP_FAILED) {
        munmap(area, length);
        return dos::accessDenied;
    }
    installBusHandler();
    ViewSlot& slot = slots[free];
    slot.writable.store(false, std::memory_order_relaxed);
    slot.fd = handle;
    slot.cut.store(0, std::memory_order_relaxed);
    slot.length.store(length, std::memory_order_relaxed);
    slot.base.store(reinterpret_cast<uintptr_t>(area), std::memory_order_release);
    view->data = static_cast<const char*>(area);
    view->size = size;
    view->slot = free;
    return 0;
}

void unmapFile(MappedView* view) {
    if (view->slot >= 0 && view->slot < slotCount) {
        ViewSlot& slot = slots[view->slot];
        uintptr_t base = slot.base.load(std::memory_order_relaxed);
        size_t length = slot.length.load(std::memory_order_relaxed);
        slot.base.store(0, std::memory_order_release);
        if (base != 0) munmap(reinterpret_cast<void*>(base), length);
        slot.fd = -1;
    }
    *view = MappedView();
}

void releaseViewPages(const MappedView& view, uint64_t from, uint64_t to) {
    if (view.slot < 0 || view.slot >= slotCount || !view.data) return;
    ViewSlot& slot = slots[view.slot];
    size_t length = slot.length.load(std::memory_order_relaxed);
    uint64_t page = pageSize();
    from = (from + page - 1) / page * page;
    to = to < length ? to / page * page : length;
    if (from >= to) return;
    // The file's pages leave the process (they stay in the page cache);
    // the zeros that stand in for a cut file's pages are dropped alike and
    // come back as zeros.
    madvise(const_cast<char*>(view.data) + from, static_cast<size_t>(to - from), MADV_DONTNEED);
}

bool viewCutShort(const MappedView& view) {
    if (view.slot < 0 || view.slot >= slotCount) return false;
    ViewSlot& slot = slots[view.slot];
#ifdef PELDRA_FAULT_INJECTION
    uint32_t amount = 0;
    if (faults::strike(faults::Kind::CutMapped, nullptr, &amount)) cutFile(slot.fd, amount);
#endif
    return slot.cut.load(std::memory_order_relaxed) != 0;
}

void* mapHandle(int16_t handle, uint32_t size) {
    if (size == 0 || mappingRefused()) return nullptr;
    int free = -1;
    for (int i = 0; i < slotCount && free < 0; ++i)
        if (slots[i].base.load(std::memory_order_relaxed) == 0) free = i;
    if (free < 0) return nullptr;
    // Nothing is read yet: a page comes in when it is first read (the few
    // a start-up shows, not the whole file), and a page written to is
    // copied then. A file cut short under it (another program rewriting it)
    // gives zeros, not SIGBUS.
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, handle, 0);
    if (block == MAP_FAILED) return nullptr;
    installBusHandler();
    size_t page = pageSize();
    ViewSlot& slot = slots[free];
    slot.writable.store(true, std::memory_order_relaxed);
    slot.fd = -1;
    slot.cut.store(0, std::memory_order_relaxed);
    slot.length.store((size + page - 1) / page * page, std::memory_order_relaxed);
    slot.base.store(reinterpret_cast<uintptr_t>(block), std::memory_order_release);
    return block;
}

void unmapBlock(void* block, uint32_t size) {
    if (!block) return;
    for (ViewSlot& slot : slots)
        if (slot.base.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(block))
            slot.base.store(0, std::memory_order_release);
    munmap(block, size);
}

}  // namespace platform
