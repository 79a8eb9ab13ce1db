// Node chains. Every node kind begins with the same header (view links and
// the display text), so the chain primitives and the list view work on any
// of them. Directory and file nodes also sit on a master chain in data-file
// order whose links never change once set; a date selection relinks only the
// view links. A chain owns its nodes.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are stored little-endian");

struct Node {
    Node* prev;  // view link; null at the first node
    Node* next;  // view link; null at the last node
    char* text;  // the line a list view shows
};

// One directory as the index file stores it (38 bytes, little-endian).
#pragma pack(push, 1)
struct IndexRecord {
    char name[25];    // zero-terminated
    char newest[7];   // newest upload date of its lines, zero-terminated
    uint32_t offset;  // byte offset of its first line in the data file
    int16_t count;    // number of its lines
};
#pragma pack(pop)
static_assert(sizeof(IndexRecord) == 38);

// The fields of one catalogue line, each zero-terminated.
struct CatalogueRecord {
    char directory[25];
    char fileName[13];
    char extra[3];
    char size[8];
    char type[2];
    char date[7];
    char description[47];
};
static_assert(sizeof(CatalogueRecord) == 105);

struct DirNode {
    Node link;  // text points at textBuffer (or at a line too long for it: setNodeLine)
    char textBuffer[42];
    DirNode* masterPrev;
    DirNode* masterNext;
    IndexRecord record;
};

struct FileNode {
    Node link;  // text points at textBuffer (or at a line too long for it: setNodeLine)
    char textBuffer[80];
    FileNode* masterPrev;
    FileNode* masterNext;
    CatalogueRecord record;
};

struct StringNode {
    Node link;  // text points at a separately allocated copy
};

inline Node* asNode(DirNode* d) {
    return reinterpret_cast<Node*>(d);
}
inline Node* asNode(FileNode* f) {
    return reinterpret_cast<Node*>(f);
}
inline Node* asNode(StringNode* s) {
    return reinterpret_cast<Node*>(s);
}
inline DirNode* asDir(Node* n) {
    return reinterpret_cast<DirNode*>(n);
}
inline FileNode* asFile(Node* n) {
    return reinterpret_cast<FileNode*>(n);
}
inline DirNode* nextDir(const DirNode* d) {
    return asDir(d->link.next);
}
inline FileNode* nextFile(const FileNode* f) {
    return asFile(f->link.next);
}

enum Placement { Before, After };

// A zero-filled block in *block (null and status::insufficientMemory on
// failure).
int16_t allocateMemory(void** block, size_t size);
void releaseMemory(void* block);
// Links a zero-filled node of `size` bytes before or after *anchor (alone
// when *anchor is null); *anchor then names it. status::insufficientMemory and
// nothing changed on failure.
int16_t insertNewNode(Node** anchor, size_t size, Placement placement);
void linkNode(Node* existing, Node* node, Placement placement);
// Joins the neighbours and clears the node's links. Null does nothing.
void unlinkNode(Node* node);
// Unlinks and releases *anchor; *anchor becomes its former prev, else next.
void removeNode(Node** anchor);
Node* firstNode(Node* node);
Node* lastNode(Node* node);
// Nodes from firstNode(node) to the end; 0 for null.
long countNodes(Node* node);
// Append after *anchor (the last node, or null) on both chains.
int16_t newDirNode(DirNode** anchor);
int16_t newFileNode(FileNode** anchor);
// Makes line (zero-terminated, length bytes) a master node's display
// text: in its textBuffer of bufferSize bytes when it fits, else in a copy
// of its own, released with the node. Without memory for the copy, the
// whole characters (UTF-8) that fit go into the buffer.
void setNodeLine(Node* link, char* textBuffer, size_t bufferSize, const char* line, size_t length);
// Sets *chain to null and releases every node of its master chain (and the
// display texts that setNodeLine copied).
void freeFileChain(FileNode** chain);
void freeDirectoryChain(DirNode** chain);
// Sets *chain to null and releases every StringNode of its chain, from the
// first, with its string.
void freeStringChain(Node** chain);
int16_t copyString(char** copy, const char* text);
void releaseString(char* copy);
// A StringNode holding a copy of text, before or after *anchor.
int16_t addStringNode(Node** anchor, const char* text, Placement placement);
// Releases *anchor's string, then removeNode.
void removeStringNode(Node** anchor);
