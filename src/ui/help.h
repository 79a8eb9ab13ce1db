// The help screens: each list screen's own summary and the topics of the
// commands, switched with their function keys (F3's topic also names the
// alternative keys and the mouse).
#pragma once

#include "screen/windows.h"

extern const TextBlock directoryListHelp;
extern const TextBlock fileListHelp;
extern const TextBlock selectHelp;
extern const TextBlock findHelp;
extern const TextBlock nextHelp;
extern const TextBlock writeHelp;
extern const TextBlock closeHelp;
extern const TextBlock colorHelp;
extern const TextBlock keysHelp;

// The notice shown after the title on the help screen's status line.
extern const char* const copyrightNotice;

// The screen column at which a legend written by showLegend shows its
// "F10-Exit", where showHelp writes "ESC-Quit" (the legend's own column
// when it has none).
int exitKeyColumn(const char* legend);
// Shows ownHelp, then the topic of each function key pressed, until ESC.
// "ESC-Quit" is written over the legend's "F10-Exit" at legendColumn. The
// caller redraws its whole screen afterwards.
void showHelp(TextBlock ownHelp, int legendColumn);
