// A scrolling list with a highlight bar over the rows of a ListChain (a
// chain of nodes, or the directory table). Moves repaint only the rows that change and let
// the window scroll the rest.
#pragma once

#include <cstdint>

#include "catalogue/nodes.h"
#include "screen/keyboard.h"
#include "screen/windows.h"

struct ListView {
    const ListChain* chain = &nodeChain;  // how the rows are walked
    ListItem* current = nullptr;          // the highlighted row; null only for an empty chain
    long index = 0;                       // position of current, 0 for the first node
    long pendingMove = 0;                 // applied and reset by the next refreshListView
    bool redrawAll = false;               // the next refreshListView repaints every row
    bool selectOnLetter = false;          // a letter jump returns Enter
    int16_t width = 80;                   // characters painted per row, from column 1
    const ScreenWindow* window = nullptr;
    int16_t cursorRow = 1;  // window row of current
    int16_t highlightForeground = 0;
    int16_t highlightBackground = 7;
};

// Moves of this size reach the first or the last node of any list.
constexpr long moveToFirst = -0x7FFFFFFFL;
constexpr long moveToLast = 0x7FFFFFFFL;

// Written by the selection views (catalogue/selection.h) and the commands
// that the list screens run.
extern ListView directoryView;
extern ListView fileView;

// Sets the list up on the first row of a chain (or null); painted by the
// next refreshListView. Without a chain, over the nodes from first.
void initListView(ListView* list, const ScreenWindow* window, const ListChain* chain,
                  ListItem* first, bool selectOnLetter, int width);
void initListView(ListView* list, const ScreenWindow* window, Node* first, bool selectOnLetter,
                  int width);
// Applies pendingMove and redrawAll, and paints what changed.
void refreshListView(ListView* list);
// Cursor keys, paging keys and letter jumps; returns the key (Enter after a
// letter jump when selectOnLetter is set).
Key listViewKey(ListView* list, Key key);
// Moves current by count without painting; the next refresh repaints all.
void moveListView(ListView* list, long count);
// Paints one row (item may be null: an empty row).
void drawListRow(const ListView* list, const ListItem* item, int row);
