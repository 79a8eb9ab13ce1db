// Questions on the message line: text prompts with editing and a recall
// list of earlier entries, and yes/no questions.
#pragma once

#include <cstddef>

#include "catalogue/nodes.h"
#include "screen/windows.h"

// Edits a line after the prompt on the window's first row. recall (may be
// null) names a node of the prompt's RecallList, created on first use and
// kept for the run; defaultText (may be null) is what Ins brings back.
// Returns 1 for ENTER, 0 for ESC (result empty). The window is blank after.
int editLine(const ScreenWindow& window, const char* prompt, Node** recall, const char* defaultText,
             char* result, size_t resultSize);
// editLine on the message line with the "ESC-Cancel  ↑↓-Recall" legend;
// statusCode status::canceled when cancelled, or when refuseEmpty and the text
// is empty.
int promptForText(char* result, size_t resultSize, Node** recall, const char* prompt,
                  bool refuseEmpty);
// Shows the question and reads one key: 1 for N or Y (answer 0 or 1), else 0.
// A resize is no answer: the question is asked again on the new last row,
// with the legend (if any) shown under it again.
int yesNoQuestion(const ScreenWindow& window, const char* question, int* answer,
                  const char* legend = nullptr);
// yesNoQuestion on the message line with the "ESC-Cancel" legend; statusCode
// status::canceled when neither N nor Y was pressed. Returns 1 for yes.
int askYesNo(const char* question);
