#pragma once

namespace vyk {

// Shows a modal error box without an owner window and waits until it is closed. Where no box can be
// shown (no display), the text goes to the standard error stream instead.
void ShowErrorBox(const char* caption, const char* text);

enum class BoxAnswer : int { Yes, No, NotShown };

// Asks a question with Yes and No in a modal warning box without an owner window. Where no box can be
// shown, the text goes to the standard error stream and the answer is NotShown.
BoxAnswer AskYesNo(const char* caption, const char* text);

} // namespace vyk
