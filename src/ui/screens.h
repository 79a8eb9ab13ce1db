// The two list screens. The directory list is the home screen and the
// program's main loop; the file list is entered from it and left with ESC.
#pragma once

// Never returns: the program ends inside it (F10).
[[noreturn]] void runDirectoryListScreen();
// Runs with fileView set up; releases the file chain when left with ESC.
void runFileListScreen();
// Moves the list's highlight to the node on the clicked screen row; true
// when that node was already highlighted.
struct ListView;
bool clickListRow(ListView* list, int screenRow);
