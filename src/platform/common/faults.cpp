// The fault switch. In the build for use the functions do nothing and the
// file services contain no checks; the test build arms faults here and the
// services ask strike() at their start.
#include "platform/faults.h"

namespace platform::faults {

#ifdef PELDRA_FAULT_INJECTION

namespace {

constexpr int kindCount = static_cast<int>(Kind::Map) + 1;

struct Fault {
    bool armed = false;
    int atCall = 1;  // the call that fails, counted from arming
    int calls = 0;   // calls of the kind seen since arming
    uint16_t errorNumber = dos::accessDenied;
    bool repeat = false;
    uint32_t amount = 0;
};

Fault armedFaults[kindCount];
int firedCounts[kindCount];

int slotOf(Kind kind) {
    int index = static_cast<int>(kind);
    return index >= 0 && index < kindCount ? index : -1;
}

}  // namespace

void arm(Kind kind, int atCall, uint16_t errorNumber, bool repeat, uint32_t amount) {
    int index = slotOf(kind);
    if (index < 0) return;
    Fault& fault = armedFaults[index];
    fault.armed = true;
    fault.atCall = atCall < 1 ? 1 : atCall;
    fault.calls = 0;
    fault.errorNumber = errorNumber;
    fault.repeat = repeat;
    fault.amount = amount;
}

void clear() {
    for (int i = 0; i < kindCount; ++i) {
        armedFaults[i] = Fault();
        firedCounts[i] = 0;
    }
}

int fired(Kind kind) {
    int index = slotOf(kind);
    return index < 0 ? 0 : firedCounts[index];
}

bool strike(Kind kind, uint16_t* errorNumber, uint32_t* amount) {
    int index = slotOf(kind);
    if (index < 0) return false;
    Fault& fault = armedFaults[index];
    if (!fault.armed) return false;
    if (++fault.calls < fault.atCall) return false;
    if (!fault.repeat) fault.armed = false;
    ++firedCounts[index];
    if (errorNumber) *errorNumber = fault.errorNumber;
    if (amount) *amount = fault.amount;
    return true;
}

#else

void arm(Kind, int, uint16_t, bool, uint32_t) {}
void clear() {}
int fired(Kind) {
    return 0;
}

#endif

}  // namespace platform::faults
