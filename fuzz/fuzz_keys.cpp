// The key decoder fed the terminal's bytes in chunks with arrival times:
// decoding after every chunk (a program that reads on time) and once at the
// end (a busy one) must hand over the same keys.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/common/key_decoder.h"

namespace keyin = platform::keyin;

namespace {

bool same(const std::vector<keyin::Event>& a, const std::vector<keyin::Event>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].key != b[i].key || a[i].row != b[i].row ||
            a[i].column != b[i].column)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    keyin::KeyDecoder onTime, late;
    keyin::addCommonSequences(onTime);
    keyin::addCommonSequences(late);
    std::vector<keyin::Event> onTimeEvents, lateEvents;
    long now = 0;
    // Each chunk: a length byte (1-16), a gap in ms since the chunk before
    // (0-63), then the bytes.
    size_t at = 0;
    while (at + 2 <= size) {
        size_t length = data[at] % 16 + 1;
        now += (data[at + 1] % 64) * 1000000L;
        at += 2;
        if (length > size - at) length = size - at;
        const char* bytes = reinterpret_cast<const char*>(data + at);
        keyin::addBytes(onTime, bytes, length, now);
        keyin::addBytes(late, bytes, length, now);
        keyin::decodeKeys(onTime, now, onTimeEvents);
        at += length;
    }
    now += 1000000000L;
    keyin::decodeKeys(onTime, now, onTimeEvents);
    keyin::decodeKeys(late, now, lateEvents);
    if (!onTime.pending.empty() || !late.pending.empty()) std::abort();
    if (!same(onTimeEvents, lateEvents)) std::abort();
    return 0;
}
