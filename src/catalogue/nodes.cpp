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

// DirNode and FileNode alike: a node with its own text buffer that sits on a
// master chain beside its view chain.
template <class MasterNode>
int16_t newMasterNode(MasterNode** anchor) {
    Node* node = reinterpret_cast<Node*>(*anchor);
    if (insertNewNode(&node, sizeof(MasterNode), After) != 0) return status::insufficientMemory;
    MasterNode* added = reinterpret_cast<MasterNode*>(node);
    added->link.text = added->textBuffer;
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
    while (node) {
        MasterNode* next = node->masterNext;
        if (node->link.text != node->textBuffer) releaseString(node->link.text);
        releaseMemory(node);
        node = next;
    }
}

}  // namespace

int16_t newDirNode(DirNode** anchor) {
    return newMasterNode(anchor);
}

int16_t newFileNode(FileNode** anchor) {
    return newMasterNode(anchor);
}

void freeFileChain(FileNode** chain) {
    freeMasterChain(chain);
}

void freeDirectoryChain(DirNode** chain) {
    freeMasterChain(chain);
}

void setNodeLine(Node* link, char* textBuffer, size_t bufferSize, const char* line, size_t length) {
    char* copy = nullptr;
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
    Node* node = firstNode(*chain);
    while (node) removeStringNode(&node);
    *chain = nullptr;
}
