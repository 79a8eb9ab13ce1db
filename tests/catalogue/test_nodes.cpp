// The node chains: linking at the ends and alone, removal, releasing a file
// chain from any of its nodes, and allocation failures that must leave
// nothing linked or allocated (LeakSanitizer watches the releases).
#include <gtest/gtest.h>

#include "catalogue/nodes.h"
#include "platform/faults.h"
#include "platform/platform.h"

namespace faults = platform::faults;

namespace {

class NodeChains : public ::testing::Test {
protected:
    void TearDown() override { faults::clear(); }

    // A view-only chain of n zero-filled nodes; returns the first.
    static Node* chainOf(int n) {
        Node* anchor = nullptr;
        for (int i = 0; i < n; ++i) EXPECT_EQ(insertNewNode(&anchor, sizeof(Node), After), 0);
        return firstNode(anchor);
    }
    // Inserts a node before or after `at` (alone when at is null) and checks
    // that it stands between prev and next (null at an end), linked both
    // ways: the new node, null when none was made.
    static Node* insertBetween(Node* at, Placement placement, Node* prev, Node* next) {
        Node* anchor = at;
        EXPECT_EQ(insertNewNode(&anchor, sizeof(Node), placement), 0);
        if (anchor == at) return nullptr;
        EXPECT_EQ(anchor->prev, prev);
        EXPECT_EQ(anchor->next, next);
        if (prev) {
            EXPECT_EQ(prev->next, anchor);
        }
        if (next) {
            EXPECT_EQ(next->prev, anchor);
        }
        return anchor;
    }
    static void release(Node* any) {
        for (Node* n = firstNode(any); n;) {
            Node* next = n->next;
            platform::release(n);
            n = next;
        }
    }
};

TEST_F(NodeChains, InsertWithNullAnchorMakesAChainOfItsOwn) {
    for (Placement placement : {Before, After}) {
        SCOPED_TRACE(placement == Before ? "before" : "after");
        Node* only = insertBetween(nullptr, placement, nullptr, nullptr);
        ASSERT_NE(only, nullptr);
        EXPECT_EQ(only->text, nullptr);
        release(only);
    }
}

TEST_F(NodeChains, InsertBeforeFirstAndAfterLast) {
    Node* first = chainOf(3);
    Node* last = lastNode(first);

    Node* newFirst = insertBetween(first, Before, nullptr, first);
    ASSERT_NE(newFirst, nullptr);
    EXPECT_EQ(firstNode(last), newFirst);

    Node* newLast = insertBetween(last, After, last, nullptr);
    ASSERT_NE(newLast, nullptr);
    EXPECT_EQ(lastNode(newFirst), newLast);

    EXPECT_EQ(countNodes(last), 5);
    release(newFirst);
}

TEST_F(NodeChains, InsertInTheMiddleLinksBothNeighbours) {
    Node* first = chainOf(2);
    Node* second = first->next;
    EXPECT_NE(insertBetween(second, Before, first, second), nullptr);
    release(first);
}

TEST_F(NodeChains, RemoveNode) {
    Node* only = chainOf(1);
    removeNode(&only);
    EXPECT_EQ(only, nullptr);
    removeNode(&only);  // null: nothing happens
    EXPECT_EQ(only, nullptr);

    Node* first = chainOf(3);
    Node* second = first->next;
    Node* anchor = first;
    removeNode(&anchor);
    EXPECT_EQ(anchor, second);
    EXPECT_EQ(second->prev, nullptr);
    EXPECT_EQ(countNodes(second), 2);

    anchor = lastNode(second);
    removeNode(&anchor);
    EXPECT_EQ(anchor, second);  // the former prev
    EXPECT_EQ(second->next, nullptr);
    release(second);
}

TEST_F(NodeChains, WalksAcceptNull) {
    EXPECT_EQ(firstNode(nullptr), nullptr);
    EXPECT_EQ(lastNode(nullptr), nullptr);
    EXPECT_EQ(countNodes(nullptr), 0);
    unlinkNode(nullptr);
    releaseString(nullptr);
    Node* none = nullptr;
    removeStringNode(&none);
    FileNode* noChain = nullptr;
    freeFileChain(&noChain);
    EXPECT_EQ(noChain, nullptr);
}

TEST_F(NodeChains, CountNodesCountsFromTheFirstWhateverNodeIsGiven) {
    Node* first = chainOf(4);
    EXPECT_EQ(countNodes(first->next->next), 4);
    release(first);
}

TEST_F(NodeChains, AppendedDirNodesShareViewAndMasterOrder) {
    DirNode* anchor = nullptr;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(newDirNode(&anchor), 0);
    DirNode* first = firstDir(anchor);
    int n = 0;
    for (DirNode* d = first; d; d = masterNextDir(d), ++n) {
        EXPECT_EQ(masterNextDir(d), nextDir(d));
        EXPECT_EQ(n == 0 ? nullptr : d - 1, prevDir(d));
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(masterNextDir(anchor), nullptr);
    freeDirectoryChain(&anchor);
}

// Offsets of 4 GiB and more keep their high halves beside the table: the
// array made only then, kept through the table's growth, zeros for the
// entries appended after it; without memory for it nothing is set.
TEST_F(NodeChains, DirectoryOffsetsPast4GiB) {
    DirNode* anchor = nullptr;
    ASSERT_EQ(newDirNode(&anchor), 0);
    ASSERT_EQ(setDirectoryOffset(anchor, 0xFFFFFFFFu), 0);
    EXPECT_EQ(directoryTable.offsetHigh, nullptr) << "none below 4 GiB";
    faults::arm(faults::Kind::Allocate, 1);
    EXPECT_EQ(setDirectoryOffset(anchor, uint64_t{1} << 32), 8);
    EXPECT_EQ(directoryOffset(anchor), 0xFFFFFFFFu);
    const uint64_t offsets[] = {uint64_t{1} << 32, 0x123456789u, 0xFFFFFFFFFFFFu, 77};
    for (uint64_t offset : offsets) {
        ASSERT_EQ(newDirNode(&anchor), 0);
        ASSERT_EQ(setDirectoryOffset(anchor, offset), 0);
    }
    EXPECT_NE(directoryTable.offsetHigh, nullptr);
    // Past the first block of entries: the table and the high halves grow.
    for (uint32_t i = 0; i < 3000; ++i) ASSERT_EQ(newDirNode(&anchor), 0);
    faults::arm(faults::Kind::Allocate, 1);
    for (uint32_t i = 0; i < 5000 && directoryTable.count < directoryTable.capacity; ++i)
        ASSERT_EQ(newDirNode(&anchor), 0);
    EXPECT_EQ(newDirNode(&anchor), 8) << "the high halves cannot grow";
    DirNode* first = firstDir(anchor);
    EXPECT_EQ(directoryOffset(first), 0xFFFFFFFFu);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(directoryOffset(first + 1 + i), offsets[i]) << i;
    for (DirNode* d = first + 5; d; d = masterNextDir(d)) ASSERT_EQ(directoryOffset(d), 0u);
    freeDirectoryChain(&anchor);
    EXPECT_EQ(directoryTable.offsetHigh, nullptr);
}

// Three file nodes; the caller's view links may be rearranged before the
// chain is released.
struct ThreeFiles {
    FileNode* node[3] = {};
    ThreeFiles() {
        FileNode* anchor = nullptr;
        for (FileNode*& n : node) {
            EXPECT_EQ(newFileNode(&anchor), 0);
            n = anchor;
        }
    }
};

TEST_F(NodeChains, FreeFileChainReleasesTheWholeMasterChain) {
    struct Case {
        const char* name;
        int named;        // which node the variable names
        bool dropMiddle;  // a selection took the middle node out of the view
        bool dropAll;     // a selection kept no node
    };
    const Case cases[] = {
        {"from the middle", 1, false, false},
        {"from the last", 2, false, false},
        {"from a node dropped from the view", 1, true, false},
        {"with no node in the view", 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeFiles files;
        if (c.dropMiddle) unlinkNode(asNode(files.node[1]));
        if (c.dropAll)
            for (FileNode* f : files.node) f->link.prev = f->link.next = nullptr;
        FileNode* chain = files.node[c.named];
        freeFileChain(&chain);
        EXPECT_EQ(chain, nullptr);
    }
}

TEST_F(NodeChains, FailedAllocationLinksNothing) {
    Node* first = chainOf(2);
    Node* anchor = first;
    faults::arm(faults::Kind::Allocate, 1);
    EXPECT_EQ(insertNewNode(&anchor, sizeof(Node), After), 8);
    EXPECT_EQ(anchor, first);
    EXPECT_EQ(countNodes(first), 2);

    DirNode* dirAnchor = nullptr;
    faults::arm(faults::Kind::Allocate, 1);
    EXPECT_EQ(newDirNode(&dirAnchor), 8);
    EXPECT_EQ(dirAnchor, nullptr);

    FileNode* fileAnchor = nullptr;
    faults::arm(faults::Kind::Allocate, 1);
    EXPECT_EQ(newFileNode(&fileAnchor), 8);
    EXPECT_EQ(fileAnchor, nullptr);

    char* copy = reinterpret_cast<char*>(1);
    faults::arm(faults::Kind::Allocate, 1);
    EXPECT_EQ(copyString(&copy, "text"), 8);
    EXPECT_EQ(copy, nullptr);
    release(first);
}

TEST_F(NodeChains, AddStringNodeFailureLeavesNothingBehind) {
    struct Case {
        const char* name;
        int failingCall;  // 1: the copy, 2: the node after a good copy
    };
    for (const Case& c : {Case{"copy fails", 1}, Case{"node fails after the copy", 2}}) {
        SCOPED_TRACE(c.name);
        Node* anchor = nullptr;
        ASSERT_EQ(addStringNode(&anchor, "", After), 0);
        Node* empty = anchor;
        faults::arm(faults::Kind::Allocate, c.failingCall);
        EXPECT_EQ(addStringNode(&anchor, "remembered", Before), 8);
        EXPECT_EQ(faults::fired(faults::Kind::Allocate), 1);
        faults::clear();
        EXPECT_EQ(anchor, empty);
        EXPECT_EQ(countNodes(anchor), 1);
        removeStringNode(&anchor);
        EXPECT_EQ(anchor, nullptr);
    }
}

// The leak checker tells whether every node went.
TEST_F(NodeChains, DirectoryAndStringChainsAreFreedFromAnyNode) {
    DirNode* directories = nullptr;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(newDirNode(&directories), 0);
    DirNode* middle = prevDir(directories);
    freeDirectoryChain(&middle);
    EXPECT_EQ(middle, nullptr);

    Node* strings = nullptr;
    for (const char* text : {"a", "b", "c"}) ASSERT_EQ(addStringNode(&strings, text, After), 0);
    freeStringChain(&strings);
    EXPECT_EQ(strings, nullptr);
}

TEST_F(NodeChains, StringNodesHoldTheirOwnCopies) {
    char text[] = "abc";
    Node* anchor = nullptr;
    ASSERT_EQ(addStringNode(&anchor, "", After), 0);
    ASSERT_EQ(addStringNode(&anchor, text, Before), 0);
    text[0] = 'x';
    EXPECT_STREQ(anchor->text, "abc");
    EXPECT_STREQ(anchor->next->text, "");
    EXPECT_EQ(anchor->prev, nullptr);
    while (anchor) removeStringNode(&anchor);
}

}  // namespace
