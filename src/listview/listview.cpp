/*
 * Keeps a highlight on one item of a linked chain and paints the part of the chain that the window
 * shows. A key becomes a signed move in listViewKey, is stored in pendingMove, and refreshListView
 * walks the chain by that many items, scrolls and repaints. No pointer to the top row is stored:
 * it is found by walking back from current, so current, index and cursorRow must change together.
 * moveListView changes these three at once and leaves the painting to a later refresh.
 */
#include "listview/listview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "catalogue/charset.h"
#include "screen/display.h"
#include "text/ascii.h"

ListView directoryView;
ListView fileView;

namespace {

char upperByte(unsigned char c) {
    return asciiUpper(static_cast<char>(c));
}

}  // namespace

void initListView(ListView* list, const ScreenWindow* window, Node* first, bool selectOnLetter,
                  int width) {
    initListView(list, window, &nodeChain, asItem(first), selectOnLetter, width);
}

void initListView(ListView* list, const ScreenWindow* window, const ListChain* chain,
                  ListItem* first, bool selectOnLetter, int width) {
    list->chain = chain;
    list->current = first;
    list->index = 0;
    list->pendingMove = 0;
    list->redrawAll = true;
    list->selectOnLetter = selectOnLetter;
    list->width = static_cast<int16_t>(width);
    list->window = window;
    list->cursorRow = 1;
    // The bar swaps the window's colours. The remainder keeps the bar's background within 0 to 7,
    // so a bright foreground 14 gives background 6.
    list->highlightForeground = window->background;
    list->highlightBackground = static_cast<int16_t>(window->foreground % 8);
}

void drawListRow(const ListView* list, const ListItem* item, int row) {
    const ScreenWindow& w = *list->window;
    // The bar follows the item's identity, not the row number, so current must already hold its
    // new value when rows are repainted after a move.
    bool highlighted = item && item == list->current;
    char made[listTextCapacity];
    const char* text = item ? list->chain->text(item, made) : "";
    int fg = highlighted ? list->highlightForeground : w.foreground;
    int bg = highlighted ? list->highlightBackground : w.background;
    if (catalogueCharset == Charset::Utf8) {
        int row0 = w.row + row - 1;
        writeUtf8(row0, 1, fg, bg, " ", 1);
        writeUtf8(row0, 2, fg, bg, text, std::min<int>(list->width, 143) - 1);
        return;
    }
    char buffer[144];
    int width = list->width;
    if (width > static_cast<int>(sizeof buffer) - 1) width = sizeof buffer - 1;
    if (width < 1) width = 1;
    // The text is padded to the full width so that it overwrites what the row showed before. Width
    // 80 gives one blank and at least 79 characters; a longer text runs past that and is cut by
    // the zero stored at buffer[width].
    std::snprintf(buffer, sizeof buffer, " %-*s", width - 1, text);
    buffer[width] = 0;
    writeString(w.row + row - 1, 1, fg, bg, buffer);
}

void refreshListView(ListView* list) {
    if (!list->current) {
        clearWindow(*list->window);
        return;
    }
    const int height = list->window->height;
    long n = list->pendingMove;
    list->pendingMove = 0;
    const ListChain& chain = *list->chain;
    ListItem* p = list->current;
    int s = list->cursorRow;
    long count = 0;
    int scroll = 0;
    bool up = false;
    ListItem* oldNode = list->current;
    int oldRow = list->cursorRow;
    if (n < 0) {
        // Going up, p ends on the new current and s on its row. Each step past row 1 adds to
        // scroll instead. The walk stops early at the first item, which is how moveToFirst works
        // with any length.
        for (ListItem* before; n < 0 && (before = chain.prev(p));) {
            if (s > 1)
                --s;
            else
                ++scroll;
            p = before;
            --list->index;
            ++count;
            ++n;
        }
        list->current = p;
        list->cursorRow = static_cast<int16_t>(s);
    } else if (n > 0) {
        // Going down, p stays on the old current while s follows it up the window as rows scroll;
        // once s is 1, p moves on instead. With height 10, row 9 and a move of 3, the cursor
        // reaches row 10, scroll is 2 and the old item ends on row 7.
        for (ListItem* after; n > 0 && (after = chain.next(list->current));) {
            if (list->cursorRow < height) {
                ++list->cursorRow;
            } else {
                ++scroll;
                if (s > 1)
                    --s;
                else
                    p = chain.next(p);
            }
            list->current = after;
            ++list->index;
            ++count;
            --n;
        }
        up = true;
    }
    // A full repaint starts from the item that belongs on row 1, reached by walking back s - 1
    // items. Clearing scroll skips the window scroll, which would be wasted here.
    if (list->redrawAll) {
        list->redrawAll = false;
        scroll = 0;
        for (ListItem* before; s > 1 && (before = chain.prev(p));) {
            p = before;
            --s;
        }
        s = 1;
        count = height;
    }
    if (count == 0) return;
    if (scroll > 0 && scroll < height) {
        // The old row is repainted without the bar before scrolling, or the scroll would carry a
        // second bar along. A scroll of the whole height or more skips this, since the loop below
        // then covers every row.
        drawListRow(list, oldNode, oldRow);
        scrollWindow(*list->window, 1, scroll, up);
    }
    // Paints count + 1 rows, from the new current down to the old one or the reverse. Once p is
    // null, the remaining rows are painted blank.
    while (count >= 0 && s <= height) {
        drawListRow(list, p, s);
        ++s;
        --count;
        if (p) p = chain.next(p);
    }
}

Key listViewKey(ListView* list, Key key) {
    if (!list->current) return key;
    const int height = list->window->height;
    const ListChain& chain = *list->chain;
    long m = 0;
    switch (key) {
        case keys::Home:
            m = moveToFirst;
            break;
        case keys::Up:
            m = -1;
            break;
        case keys::PgUp:
            // From row 4 this moves by -3, to the top row; from row 1 it moves by a whole window.
            m = list->cursorRow > 1 ? 1 - list->cursorRow : -height;
            break;
        case keys::Down:
            m = 1;
            break;
        case keys::End:
            m = moveToLast;
            break;
        case keys::PgDn: {
            ListItem* p = list->current;
            // Counts the steps to the first item below the window: 7 from row 4 of 10. If there is
            // none, the last item is already visible and the bar goes to it. Otherwise a bar below
            // row 1 keeps its item, which becomes the top row, and a bar on row 1 advances by a
            // full window. The refresh is done here, so m stays 0.
            int steps = height - list->cursorRow + 1;
            int i = 0;
            for (; i < steps && p; ++i) p = chain.next(p);
            if (!p) {
                m = moveToLast;
                break;
            }
            if (list->cursorRow == 1) {
                list->current = p;
                list->index += height;
            }
            list->cursorRow = 1;
            list->redrawAll = true;
            refreshListView(list);
            break;
        }
        default: {
            // Letter jump: the next row, wrapping once round, whose text
            // begins with the key's character in either case.
            char k = upperByte(static_cast<unsigned char>(key & 0xFF));
            // No display text begins with a zero byte, the low byte of every
            // extended key: the walk round the chain would find nothing.
            if (k == 0) break;
            ListItem* p = chain.next(list->current);
            long position = list->index + 1;
            char made[listTextCapacity];
            for (;;) {
                if (!p) {
                    p = list->current;
                    for (ListItem* before; (before = chain.prev(p));) p = before;
                    position = 0;
                }
                if (upperByte(static_cast<unsigned char>(chain.text(p, made)[0])) == k) {
                    // With five items, current at index 3 and a match at index 1, the walk tests
                    // 4, wraps to 0 and stops at 1, giving -2. The current item is tested last; if
                    // it alone matches, the move is 0 but Enter may still be returned.
                    m = position - list->index;
                    if (list->selectOnLetter) key = keys::Enter;
                    break;
                }
                if (p == list->current) break;
                p = chain.next(p);
                ++position;
            }
            break;
        }
    }
    if (m != 0) {
        list->pendingMove = m;
        refreshListView(list);
    }
    return key;
}

void moveListView(ListView* list, long n) {
    if (n == 0 || !list->current) return;
    const int height = list->window->height;
    // Set even when the chain ends before the first step, so the next refresh repaints in any
    // case.
    list->redrawAll = true;
    const ListChain& chain = *list->chain;
    for (ListItem* before; n < 0 && (before = chain.prev(list->current));) {
        list->current = before;
        ++n;
        --list->index;
        if (list->cursorRow > 1) --list->cursorRow;
    }
    for (ListItem* after; n > 0 && (after = chain.next(list->current));) {
        list->current = after;
        --n;
        ++list->index;
        if (list->cursorRow < height) ++list->cursorRow;
    }
}
