// Placing the TEXT and HEZ labels on the page. Called by setlab when either label is set.
#pragma once

#include <span>

// Draws text (pairs of hexadecimal font codes when asis) at the text location; the text
// is blanked only when the user quits without placing it.
void vexel_txt(bool asis, std::span<char> text);
