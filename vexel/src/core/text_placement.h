// The TEXT and HEZ labels drawn on the page at once, placed at XLOC, YLOC or with the
// graphics cross-hair and a justification key: vexel_txt. Called by setlab when the TEXT
// or HEZ label is set (and so by the TEXT command).
#pragma once

#include <span>

// True once the user quit an interactive placement with Q (nothing was drawn); false at the
// start of every interactive placement. Read by the TEXT command.
struct TextQTyped {
    bool q_typed = false;
};
constinit inline TextQTyped text_q_typed;

// Draws text (asis: pairs of hexadecimal font codes). With CURSOR above 0 the user places
// it; on Q the text is blanked. Settings changed by its text commands are put back when
// vexel_text.defaults is true.
void vexel_txt(bool asis, std::span<char> text);
