// The prompt editor fed random keys (two bytes a key), with its recall list
// kept from one input to the next as in a run of the program.
#include <cstdlib>
#include <cstring>

#include "catalogue/nodes.h"
#include "frame/status.h"
#include "fuzz_common.h"
#include "platform/headless.h"
#include "ui/prompt.h"

namespace {
Node* recall = nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzScreen();
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint16_t key = static_cast<uint16_t>(data[i] | (data[i + 1] << 8));
        // Keys the way the keyboard gives them: a character alone, or a scan code.
        if ((key & 0xFF) != 0) key &= 0xFF;
        platform::headless::pushKeys({key});
    }
    char result[47];
    std::memset(result, 0x55, sizeof result);
    try {
        for (;;) {
            promptForText(result, sizeof result, &recall, "Search for string: ", true);
            if (!std::memchr(result, 0, sizeof result)) std::abort();
            statusCode = 0;
        }
    } catch (const platform::headless::KeysExhausted&) {
    }
    if (recall && countNodes(recall) > 20) std::abort();
    return 0;
}
