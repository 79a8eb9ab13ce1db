/*
 * Keeps two kinds of storage behind the list views: doubly linked chains of separately allocated
 * nodes, and one growing array of directory records. Chain calls work through an anchor pointer,
 * which an insertion moves to the new node and a removal to a neighbour. The array lies on the
 * heap or inside a mapped index file; the first growth copies a mapped one to the heap. Directory
 * views are index arrays beside it, sized for the current count, so appending an entry discards
 * them. Functions that allocate report failure by status code, and callers hand the array back
 * through freeDirectoryChain before adopting a mapping.
 */
#include "catalogue/nodes.h"

#include <cstring>

#include "files/utf8.h"
#include "frame/status.h"
#include "platform/platform.h"

int16_t allocateMemory(void** block, size_t size) {
    *block = platform::allocate(size);
    return *block ? 0 : status::insufficientMemory;
}

void releaseMemory(void* block) {
    platform::release(block);
}

int16_t insertNewNode(Node** anchor, size_t size, Placement placement) {
    void* block = nullptr;
    if (allocateMemory(&block, size) != 0) return status::insufficientMemory;  // zero-filled
    Node* node = static_cast<Node*>(block);
    linkNode(*anchor, node, placement);
    *anchor = node;
    return 0;
}

void linkNode(Node* existing, Node* node, Placement placement) {
    // Both links start at existing, and the branch taken below overwrites one of them. With A and
    // C linked, placing B after A keeps B.prev = A and takes B.next = C. A null existing leaves
    // both null, a chain of one.
    node->prev = node->next = existing;
    if (!existing) return;
    if (placement == Before) {
        node->prev = existing->prev;
        existing->prev = node;
        if (node->prev) node->prev->next = node;
    } else {
        node->next = existing->next;
        existing->next = node;
        if (node->next) node->next->prev = node;
    }
}

void unlinkNode(Node* node) {
    if (!node) return;
    if (node->next) node->next->prev = node->prev;
    if (node->prev) node->prev->next = node->next;
    node->prev = node->next = nullptr;
}

void removeNode(Node** anchor) {
    Node* node = *anchor;
    if (!node) return;
    *anchor = node->prev ? node->prev : node->next;
    // The anchor has to move before this call, which clears the links its new value is read from.
    unlinkNode(node);
    releaseMemory(node);
}

Node* firstNode(Node* node) {
    if (!node) return nullptr;
    while (node->prev) node = node->prev;
    return node;
}

Node* lastNode(Node* node) {
    if (!node) return nullptr;
    while (node->next) node = node->next;
    return node;
}

long countNodes(Node* node) {
    long n = 0;
    for (node = firstNode(node); node; node = node->next) ++n;
    return n;
}

namespace {

// A node with its own text buffer that sits on a master chain beside its
// view chain.
template <class MasterNode>
int16_t newMasterNode(MasterNode** anchor) {
    // The cast relies on the node's link member coming first. Working on a local copy leaves the
    // caller's anchor as it was when the allocation fails.
    Node* node = reinterpret_cast<Node*>(*anchor);
    if (insertNewNode(&node, sizeof(MasterNode), After) != 0) return status::insufficientMemory;
    MasterNode* added = reinterpret_cast<MasterNode*>(node);
    added->link.text = added->textBuffer;
    // The view's prev doubles as the master's prev, which holds only while the anchor is the last
    // node of both chains. masterNext stays null from the zero fill.
    added->masterPrev = reinterpret_cast<MasterNode*>(added->link.prev);
    if (added->masterPrev) added->masterPrev->masterNext = added;
    *anchor = added;
    return 0;
}

template <class MasterNode>
void freeMasterChain(MasterNode** chain) {
    MasterNode* node = *chain;
    *chain = nullptr;
    if (!node) return;
    while (node->masterPrev) node = node->masterPrev;
    // The walk follows the master links, since a selection may have left nodes out of the view
    // links. Each next is read before its node is released.
    while (node) {
        MasterNode* next = node->masterNext;
        if (node->link.text != node->textBuffer) releaseString(node->link.text);
        releaseMemory(node);
        node = next;
    }
}

}  // namespace

int16_t newFileNode(FileNode** anchor) {
    return newMasterNode(anchor);
}

FileNode* fileHead = nullptr;

void freeFileChain(FileNode** chain) {
    freeMasterChain(chain);
}

void setNodeLine(Node* link, char* textBuffer, size_t bufferSize, const char* line, size_t length) {
    char* copy = nullptr;
    // The terminator needs a byte too: with a buffer of 80, a line of 79 bytes fits and one of 80
    // is copied. A failed copy falls through to the shortened form below.
    if (length >= bufferSize && copyString(&copy, line) == 0) {
        if (link->text != textBuffer) releaseString(link->text);
        link->text = copy;
        return;
    }
    if (link->text != textBuffer) releaseString(link->text);
    link->text = textBuffer;
    if (length >= bufferSize)
        length = wholeLength(reinterpret_cast<const unsigned char*>(line), bufferSize - 1);
    std::memcpy(textBuffer, line, length);
    textBuffer[length] = 0;
}

int16_t copyString(char** copy, const char* text) {
    size_t length = std::strlen(text) + 1;
    void* block = nullptr;
    if (allocateMemory(&block, length) != 0) {
        *copy = nullptr;
        return status::insufficientMemory;
    }
    std::memcpy(block, text, length);
    *copy = static_cast<char*>(block);
    return 0;
}

void releaseString(char* copy) {
    if (copy) releaseMemory(copy);
}

int16_t addStringNode(Node** anchor, const char* text, Placement placement) {
    char* copy = nullptr;
    // The text is copied before the node is linked, so either failure leaves the chain as it was.
    if (copyString(&copy, text) != 0) return status::insufficientMemory;
    if (insertNewNode(anchor, sizeof(StringNode), placement) != 0) {
        releaseString(copy);
        return status::insufficientMemory;
    }
    (*anchor)->text = copy;
    return 0;
}

void removeStringNode(Node** anchor) {
    if (!*anchor) return;
    releaseString((*anchor)->text);
    removeNode(anchor);
}

void freeStringChain(Node** chain) {
    // Starting at the first node, which has no prev, each removal moves the pointer to the next
    // one, until it is null.
    Node* node = firstNode(*chain);
    while (node) removeStringNode(&node);
    *chain = nullptr;
}

// ---------------------------------------------------------------------------
// The directory table

DirectoryTable directoryTable;

namespace {

// The table grows to this many entries first, then by doubling.
constexpr uint32_t firstCapacity = 1024;

int16_t growTable(uint32_t capacity) {
    DirectoryTable& t = directoryTable;
    if (capacity <= t.capacity) return 0;
    // The high halves grow first, so they never have fewer places than the entries. If the entries
    // then fail to grow, this array is merely longer than the recorded capacity needs.
    if (t.offsetHigh) {
        void* high = platform::reallocate(t.offsetHigh, size_t{capacity} * sizeof(uint32_t));
        if (!high) return status::insufficientMemory;
        t.offsetHigh = static_cast<uint32_t*>(high);
    }
    void* block = nullptr;
    if (t.mapping) {
        // Records read in place move to the heap to grow.
        if (allocateMemory(&block, size_t{capacity} * sizeof(DirNode)) != 0)
            return status::insufficientMemory;
        std::memcpy(block, t.entries, size_t{t.count} * sizeof(DirNode));
        platform::unmapBlock(t.mapping, t.mappedSize);
        t.mapping = nullptr;
        t.mappedSize = 0;
    } else {
        block = platform::reallocate(t.entries, size_t{capacity} * sizeof(DirNode));
    }
    if (!block) return status::insufficientMemory;
    directoryTable.entries = static_cast<DirNode*>(block);
    directoryTable.capacity = capacity;
    return 0;
}

// The link arrays have one place for each directory counted when they were made, so they cannot
// serve a table that has grown.
void releaseLinks() {
    releaseMemory(directoryTable.viewPrev);
    releaseMemory(directoryTable.viewNext);
    directoryTable.viewPrev = directoryTable.viewNext = nullptr;
    directoryTable.wholeView = true;
}

}  // namespace

int16_t newDirNode(DirNode** anchor) {
    DirectoryTable& t = directoryTable;
    // The last place stands for no directory in the view links.
    if (t.count == noDirectory - 1) return status::insufficientMemory;
    // An empty table goes to 1024 entries, then 2048, 4096 and so on. Above 2147483647 doubling
    // would wrap 32 bits, so the capacity becomes 0xFFFFFFFE instead.
    if (t.count == t.capacity) {
        uint32_t capacity = t.capacity < firstCapacity           ? firstCapacity
                            : t.capacity > (noDirectory - 1) / 2 ? noDirectory - 1
                                                                 : t.capacity * 2;
        if (growTable(capacity) != 0) return status::insufficientMemory;
    }
    // Done only after growth has succeeded, so that a failure keeps the current view.
    releaseLinks();
    // Places gained by reallocation are not known to be zero, so both the high half and the record
    // are cleared here.
    if (t.offsetHigh) t.offsetHigh[t.count] = 0;
    DirNode* added = t.entries + t.count++;
    std::memset(added, 0, sizeof *added);
    *anchor = added;
    return 0;
}

int16_t reserveDirectories(uint32_t count) {
    // Comparing with the remaining room avoids a sum that could wrap. With 10 entries present, at
    // most 0xFFFFFFF4 more are accepted.
    if (count >= noDirectory - directoryTable.count) return status::insufficientMemory;
    return growTable(directoryTable.count + count);
}

void adoptMappedDirectories(void* mapping, uint32_t mappedSize, DirNode* first, uint32_t count) {
    DirectoryTable& t = directoryTable;
    t.mapping = mapping;
    t.mappedSize = mappedSize;
    t.entries = first;
    // Capacity equal to count makes the next append go through growTable, which moves the records
    // out of the mapping.
    t.count = t.capacity = count;
    t.wholeView = true;
}

void endDirectoryTexts(const DirNode* d) {
    // The table's memory is the program's own (the heap, or a private
    // mapping that copies a page written to).
    IndexRecord& r = const_cast<DirNode*>(d)->record;
    // Only the last byte of each field is written, so a name keeps up to 24 characters and a date
    // up to 6.
    r.name[sizeof r.name - 1] = 0;
    r.newest[sizeof r.newest - 1] = 0;
}

int16_t setDirectoryOffsetHigh(DirNode* d, uint32_t high) {
    DirectoryTable& t = directoryTable;
    if (!t.offsetHigh) {
        void* block = nullptr;
        // Sized by capacity, not count, so later appends find their place. The zero fill keeps
        // offsets set earlier below 4 GiB. For offset 0x100000010, high is 1 and the record holds
        // 0x10.
        if (allocateMemory(&block, size_t{t.capacity} * sizeof(uint32_t)) != 0)
            return status::insufficientMemory;
        t.offsetHigh = static_cast<uint32_t*>(block);
    }
    t.offsetHigh[directoryNumber(d)] = high;
    return 0;
}

void freeDirectoryChain(DirNode** chain) {
    *chain = nullptr;
    releaseLinks();
    releaseMemory(directoryTable.offsetHigh);
    if (directoryTable.mapping)
        platform::unmapBlock(directoryTable.mapping, directoryTable.mappedSize);
    else
        releaseMemory(directoryTable.entries);
    // The default state has no entries and a whole view, as adoptMappedDirectories requires.
    directoryTable = DirectoryTable();
}

void viewAllDirectories() {
    // The link arrays stay allocated but are not consulted, so a later selection can fill them
    // again.
    directoryTable.wholeView = true;
}

// The view does not change here. Fresh links are zeros, which name entry 0 and not noDirectory, so
// they must be filled before wholeView is cleared.
int16_t allocateDirectoryLinks() {
    DirectoryTable& t = directoryTable;
    if (t.viewPrev) return 0;
    size_t size = (t.count ? t.count : 1) * sizeof(uint32_t);
    void* prev = nullptr;
    void* next = nullptr;
    if (allocateMemory(&prev, size) != 0) return status::insufficientMemory;
    // Both arrays are installed together or not at all, because viewPrev alone tells whether they
    // exist.
    if (allocateMemory(&next, size) != 0) {
        releaseMemory(prev);
        return status::insufficientMemory;
    }
    t.viewPrev = static_cast<uint32_t*>(prev);
    t.viewNext = static_cast<uint32_t*>(next);
    return 0;
}

DirNode* firstDir(DirNode* d) {
    if (!d) return nullptr;
    // A whole view begins at entry 0, so no walk is needed; a selection is followed back link by
    // link.
    if (directoryTable.wholeView) return directoryTable.entries;
    for (DirNode* p = prevDir(d); p; p = prevDir(p)) d = p;
    return d;
}

// ---------------------------------------------------------------------------
// Node chains as list rows

namespace {

ListItem* nodeNext(const ListItem* item) {
    return asItem(asNode(item)->next);
}

ListItem* nodePrev(const ListItem* item) {
    return asItem(asNode(item)->prev);
}

// Nodes carry their own text, so the buffer that a ListChain offers goes unused.
const char* nodeText(const ListItem* item, char*) {
    return asNode(item)->text;
}

}  // namespace

const ListChain nodeChain = {nodeNext, nodePrev, nodeText};
