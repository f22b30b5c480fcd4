// The graph attribute table (numbers such as LINTYP, CHARSZ, %XLAXIS) and the label table
// (texts such as XLABEL, FONT), reached by name. Called by initialize_orvanda, the graph
// commands, SET, GET and DISPLAY.
#pragma once

#include <span>
#include <string_view>

// Gives both tables their initial contents.
void vexeli();
// Sets the attribute of that name; a leading "%" gives the value in percent. Returns 0, or
// 1 when the name is not in the table.
int setnam(std::string_view name, float value);
// The attribute's value in the unit the name asks for; 9.99E-37 for an unknown name.
float getnam(std::string_view name);
// Sets a label text by name. Returns 0, or 1 when the name is not in the table.
int setlab(std::string_view name, std::string_view text);
// Copies a label text into text, cut or blank-padded.
void getlab(std::span<char> text, std::string_view name);
