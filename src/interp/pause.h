// A pause of whole seconds (the WAIT command's) and the BELL command.
// sleep2 is called by WAIT; bell_command by the dispatcher for BELL; ring_bell by the
// graphics cursor.
#pragma once

#include <string>

// Pauses for seconds truncated toward zero to whole seconds; below 1 returns at once.
void sleep2(float seconds);

// Rings the terminal bell times times (one record each on the plot output unit).
void ring_bell(int times);

// BELL {n}: rings the terminal bell n times (default 1). 0, or 1 after a message.
[[nodiscard]] int bell();

// The dispatcher's entry for BELL.
int bell_command(std::string& line);
