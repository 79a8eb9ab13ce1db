// The program never releases its directory chain (it lives for the run);
// tests that start the program again and again release it with this.
#pragma once

#include "catalogue/index.h"
#include "catalogue/nodes.h"
#include "platform/platform.h"

// Releases every DirNode of directoryHead's master chain and clears it.
inline void releaseDirectoryChain() {
    DirNode* d = directoryHead;
    while (d && d->masterPrev) d = d->masterPrev;
    while (d) {
        DirNode* next = d->masterNext;
        platform::release(d);
        d = next;
    }
    directoryHead = nullptr;
}
