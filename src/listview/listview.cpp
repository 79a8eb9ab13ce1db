#include "listview/listview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "catalogue/charset.h"
#include "platform/ascii.h"
#include "screen/display.h"

ListView directoryView;
ListView fileView;

namespace {

char upperByte(unsigned char c) {
    return asciiUpper(static_cast<char>(c));
}

}  // namespace

void initListView(ListView* list, const ScreenWindow* window, Node* first, bool selectOnLetter,
                  int width) {
    list->current = first;
    list->index = 0;
    list->pendingMove = 0;
    list->redrawAll = true;
    list->selectOnLetter = selectOnLetter;
    list->width = static_cast<int16_t>(width);
    list->window = window;
    list->cursorRow = 1;
    list->highlightForeground = window->background;
    list->highlightBackground = static_cast<int16_t>(window->foreground % 8);
}

void drawListRow(const ListView* list, const Node* node, int row) {
    const ScreenWindow& w = *list->window;
    bool highlighted = node && node == list->current;
    int fg = highlighted ? list->highlightForeground : w.foreground;
    int bg = highlighted ? list->highlightBackground : w.background;
    if (catalogueCharset == Charset::Utf8) {
        int row0 = w.row + row - 1;
        writeUtf8(row0, 1, fg, bg, " ", 1);
        writeUtf8(row0, 2, fg, bg, node ? node->text : "", std::min<int>(list->width, 143) - 1);
        return;
    }
    char buffer[144];
    int width = list->width;
    if (width > static_cast<int>(sizeof buffer) - 1) width = sizeof buffer - 1;
    if (width < 1) width = 1;
    std::snprintf(buffer, sizeof buffer, " %-*s", width - 1, node ? node->text : "");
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
    Node* p = list->current;
    int s = list->cursorRow;
    long count = 0;
    int scroll = 0;
    bool up = false;
    Node* oldNode = list->current;
    int oldRow = list->cursorRow;
    if (n < 0) {
        while (n < 0 && p->prev) {
            if (s > 1)
                --s;
            else
                ++scroll;
            p = p->prev;
            --list->index;
            ++count;
            ++n;
        }
        list->current = p;
        list->cursorRow = static_cast<int16_t>(s);
    } else if (n > 0) {
        while (n > 0 && list->current->next) {
            if (list->cursorRow < height) {
                ++list->cursorRow;
            } else {
                ++scroll;
                if (s > 1)
                    --s;
                else
                    p = p->next;
            }
            list->current = list->current->next;
            ++list->index;
            ++count;
            --n;
        }
        up = true;
    }
    if (list->redrawAll) {
        list->redrawAll = false;
        scroll = 0;
        while (s > 1 && p->prev) {
            p = p->prev;
            --s;
        }
        s = 1;
        count = height;
    }
    if (count == 0) return;
    if (scroll > 0 && scroll < height) {
        drawListRow(list, oldNode, oldRow);
        scrollWindow(*list->window, 1, scroll, up);
    }
    while (count >= 0 && s <= height) {
        drawListRow(list, p, s);
        ++s;
        --count;
        if (p) p = p->next;
    }
}

Key listViewKey(ListView* list, Key key) {
    if (!list->current) return key;
    const int height = list->window->height;
    long m = 0;
    switch (key) {
        case keys::Home:
            m = moveToFirst;
            break;
        case keys::Up:
            m = -1;
            break;
        case keys::PgUp:
            m = list->cursorRow > 1 ? 1 - list->cursorRow : -height;
            break;
        case keys::Down:
            m = 1;
            break;
        case keys::End:
            m = moveToLast;
            break;
        case keys::PgDn: {
            Node* p = list->current;
            int steps = height - list->cursorRow + 1;
            int i = 0;
            for (; i < steps && p; ++i) p = p->next;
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
            // Letter jump: the next node, wrapping once round, whose text
            // begins with the key's character in either case.
            char k = upperByte(static_cast<unsigned char>(key & 0xFF));
            // No display text begins with a zero byte, the low byte of every
            // extended key: the walk round the chain would find nothing.
            if (k == 0) break;
            Node* p = list->current->next;
            long position = list->index + 1;
            for (;;) {
                if (!p) {
                    p = firstNode(list->current);
                    position = 0;
                }
                if (upperByte(static_cast<unsigned char>(p->text[0])) == k) {
                    m = position - list->index;
                    if (list->selectOnLetter) key = keys::Enter;
                    break;
                }
                if (p == list->current) break;
                p = p->next;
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
    list->redrawAll = true;
    while (n < 0 && list->current->prev) {
        list->current = list->current->prev;
        ++n;
        --list->index;
        if (list->cursorRow > 1) --list->cursorRow;
    }
    while (n > 0 && list->current->next) {
        list->current = list->current->next;
        --n;
        ++list->index;
        if (list->cursorRow < height) ++list->cursorRow;
    }
}
