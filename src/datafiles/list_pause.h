// The page pause of the listings: one keystroke, read raw at a terminal (the first
// character of the next line otherwise). Used by LIST.
#pragma once

#include <string_view>

// Shows " Pausing..." (or a blank and message when it is not blank) and reads one key;
// key is its character code (Q at the end of input). The terminal is put back afterwards.
void pause2(std::string_view message, int& key);
