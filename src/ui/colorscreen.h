// The colour modification screen (F9 on both list screens).
#pragma once

#include <cstdint>

#include "screen/windows.h"

// The element chosen on the colour screen, kept between visits.
extern int16_t colorElementIndex;
// The framed label box the screen draws from row 6, column 7.
extern const TextBlock colorLabelBox;

// Lets the user change the colours; ESC discards, F1 keeps them for the run,
// F2 keeps and saves them. The caller redraws its whole screen afterwards.
void runColorScreen();
