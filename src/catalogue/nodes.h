// Node chains and the directory table. Every node kind begins with the same
// header (view links and the display text), so the chain primitives work on
// any of them. File nodes also sit on a master chain in data-file order
// whose links never change once set; a date selection relinks only the view
// links. A chain owns its nodes. The directories are a table instead: their
// records in data-file order (the master order) in one array, the view links
// as indices in arrays beside it, and each display line made when it is
// asked for. A list view walks either through a ListChain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are stored little-endian");

struct Node {
    Node* prev;  // view link; null at the first node
    Node* next;  // view link; null at the last node
    char* text;  // the line a list view shows
};

// One directory as the index file stores it (38 bytes, little-endian).
#pragma pack(push, 1)
struct IndexRecord {
    char name[25];    // zero-terminated (read through directoryName)
    char newest[7];   // newest upload date of its lines, zero-terminated (directoryNewest)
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

// One directory: its entry in the directory table.
struct DirNode {
    IndexRecord record;
};
static_assert(sizeof(DirNode) == 38);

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

struct ListItem;  // a row of a list view (see ListChain)

// One kind of node seen as another: To from any of the kinds From, a const
// pointer giving a const one. A node begins with the Node it is seen as, and
// a ListItem is only ever one of the kinds it is made from.
template <class T, class... Kinds>
concept OneOfKinds = (std::is_same_v<std::remove_const_t<T>, Kinds> || ...);
template <class To, class... From>
struct NodeView {
    template <OneOfKinds<From...> T>
    auto operator()(T* p) const {
        if constexpr (std::is_const_v<T>)
            return reinterpret_cast<const To*>(p);
        else
            return reinterpret_cast<To*>(p);
    }
};
inline constexpr NodeView<Node, FileNode, StringNode, ListItem> asNode;
inline constexpr NodeView<FileNode, Node, ListItem> asFile;
inline constexpr NodeView<ListItem, Node, FileNode, DirNode> asItem;
inline constexpr NodeView<DirNode, ListItem> asDir;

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
int16_t newFileNode(FileNode** anchor);
// Makes line (zero-terminated, length bytes) a master node's display
// text: in its textBuffer of bufferSize bytes when it fits, else in a copy
// of its own, released with the node. Without memory for the copy, the
// whole characters (UTF-8) that fit go into the buffer.
void setNodeLine(Node* link, char* textBuffer, size_t bufferSize, const char* line, size_t length);
// Sets *chain to null and releases every node of its master chain (and the
// display texts that setNodeLine copied).
void freeFileChain(FileNode** chain);
// The installed file list (first node), or null: the root of the one file
// chain the file view (catalogue/selection.h) is built on. Written by the
// index's start-up, installFileList and the file list screen.
extern FileNode* fileHead;
// Sets *chain to null and releases every StringNode of its chain, from the
// first, with its string.
void freeStringChain(Node** chain);
int16_t copyString(char** copy, const char* text);
void releaseString(char* copy);
// A StringNode holding a copy of text, before or after *anchor.
int16_t addStringNode(Node** anchor, const char* text, Placement placement);
// Releases *anchor's string, then removeNode.
void removeStringNode(Node** anchor);

// ---------------------------------------------------------------------------
// The directory table

// The view links of the table: a directory's neighbours in the directory
// view by their places in the table, noDirectory past the ends. While the
// view holds every directory (wholeView) the neighbours are the ones beside
// it in the table, and the arrays are not looked at.
constexpr uint32_t noDirectory = 0xFFFFFFFFu;
struct DirectoryTable {
    DirNode* entries = nullptr;  // data-file order
    uint32_t count = 0;
    uint32_t capacity = 0;
    bool wholeView = true;
    uint32_t* viewPrev = nullptr;  // count entries each, once allocated
    uint32_t* viewNext = nullptr;
    void* mapping = nullptr;  // the index file mapped, when the entries lie in it
    uint32_t mappedSize = 0;
    // The high 32 bits of each entry's offset (capacity of them), once an
    // offset of 4 GiB or more was set; null while every offset is below.
    uint32_t* offsetHigh = nullptr;
};
extern DirectoryTable directoryTable;

// Appends a zero-filled entry to the table; *anchor names it. The table
// may move: pointers to its entries taken before are stale after. The view
// becomes the whole table.
// status::insufficientMemory and nothing changed on failure.
int16_t newDirNode(DirNode** anchor);
// Room for count entries more in one block (a table read whole).
int16_t reserveDirectories(uint32_t count);
// The records of an index file that platform::mapHandle mapped (mappedSize
// bytes) as the table, count of them from first; the table must be empty.
void adoptMappedDirectories(void* mapping, uint32_t mappedSize, DirNode* first, uint32_t count);
// Releases the table and its view links; *chain becomes null.
void freeDirectoryChain(DirNode** chain);
// The view of every directory, in table order.
void viewAllDirectories();
// The view links' arrays for the table as it stands, allocated once
// (status::insufficientMemory).
int16_t allocateDirectoryLinks();

inline uint32_t directoryNumber(const DirNode* d) {
    return static_cast<uint32_t>(d - directoryTable.entries);
}
inline DirNode* directoryAt(uint32_t number) {
    return number == noDirectory ? nullptr : directoryTable.entries + number;
}
// The neighbours in the directory view (null past the ends).
inline DirNode* nextDir(const DirNode* d) {
    uint32_t n = directoryNumber(d);
    if (!directoryTable.wholeView) return directoryAt(directoryTable.viewNext[n]);
    return n + 1 < directoryTable.count ? directoryTable.entries + n + 1 : nullptr;
}
inline DirNode* prevDir(const DirNode* d) {
    uint32_t n = directoryNumber(d);
    if (!directoryTable.wholeView) return directoryAt(directoryTable.viewPrev[n]);
    return n > 0 ? directoryTable.entries + n - 1 : nullptr;
}
// The next directory in data-file order (null after the last).
inline DirNode* masterNextDir(const DirNode* d) {
    return directoryNumber(d) + 1 < directoryTable.count ? const_cast<DirNode*>(d) + 1 : nullptr;
}
// The first directory of the view that d is in.
DirNode* firstDir(DirNode* d);

// The directory's name and newest date, each ended within its field. The
// records of an index file are used in place, as they stand in the file:
// one not of our making may lack a text's terminator, which is put in (its
// page copied, the file unchanged) the first time the record's texts are
// asked for, so that a text runs to its field's last byte at most. Read the
// texts through these, never from the record itself.
void endDirectoryTexts(const DirNode* d);
inline bool directoryTextsEnded(const DirNode* d) {
    return d->record.name[sizeof d->record.name - 1] == 0 &&
           d->record.newest[sizeof d->record.newest - 1] == 0;
}
inline const char* directoryName(const DirNode* d) {
    if (!directoryTextsEnded(d)) endDirectoryTexts(d);
    return d->record.name;
}
inline const char* directoryNewest(const DirNode* d) {
    if (!directoryTextsEnded(d)) endDirectoryTexts(d);
    return d->record.newest;
}

// The byte offset of the directory's first line in the data file: its
// record's 32 bits, and the high ones beside the table for a catalogue of
// 4 GiB or more.
inline uint64_t directoryOffset(const DirNode* d) {
    uint64_t offset = d->record.offset;
    if (directoryTable.offsetHigh)
        offset |= uint64_t{directoryTable.offsetHigh[directoryNumber(d)]} << 32;
    return offset;
}
// The out-of-line part of setDirectoryOffset: the high bits' array made
// (zeros) when first needed. status::insufficientMemory, nothing set, when
// it cannot be.
int16_t setDirectoryOffsetHigh(DirNode* d, uint32_t high);
inline int16_t setDirectoryOffset(DirNode* d, uint64_t offset) {
    if (offset >> 32 != 0 || directoryTable.offsetHigh) {
        int16_t result = setDirectoryOffsetHigh(d, static_cast<uint32_t>(offset >> 32));
        if (result != 0) return result;
    }
    d->record.offset = static_cast<uint32_t>(offset);
    return 0;
}

// ---------------------------------------------------------------------------
// What a list view walks: a row is a Node of a chain or a directory of the
// table, handled through the chain's functions only.
struct ListItem;

// The longest display text a list row is made into.
constexpr size_t listTextCapacity = 256;

struct ListChain {
    ListItem* (*next)(const ListItem*);
    ListItem* (*prev)(const ListItem*);
    // The row's display text: its own, or one made in buffer
    // (listTextCapacity bytes).
    const char* (*text)(const ListItem*, char* buffer);
};
// Over the view links and texts of Nodes.
extern const ListChain nodeChain;
