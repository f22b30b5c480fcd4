// The readers to which RESTORE hands another program's file when a format qualifier is
// given. Each turns the file into variables itself and reports its own failures: 0, or 1
// after the report. RESTORE opens and closes the unit for all but HBOOK (and ZUB, which has
// its own handles). Called by restore_command.cpp.
#pragma once

#include <string_view>

[[nodiscard]] int restore_quamb(int unit, std::string_view file_name, bool list);   // unformatted
[[nodiscard]] int restore_xquamb(int unit, std::string_view file_name, bool list);  // formatted
[[nodiscard]] int restore_vorta(int unit, std::string_view file_name, bool list);
[[nodiscard]] int restore_kwt(int unit, std::string_view file_name);
// Opens and closes the file itself on the unit.
[[nodiscard]] int restore_hbook(int unit, std::string_view file_name, bool directory_flag, std::string_view directory,
                                bool list, bool row_wise, bool column_wise, bool vectors, int ntuple_id);
// The handle (0 to 15) of the opened zub file, -1 when it cannot be opened or read.
[[nodiscard]] int fzub_openread(std::string_view file_name);
[[nodiscard]] int restore_zub(int handle, std::string_view file_name, bool title);
void fzub_closeread(int handle);
// Prints the three lines saying zuno is not built in (standard output only) and returns 0.
[[nodiscard]] int restore_zuno(bool histogram, bool scatter, bool list, std::string_view command);
void map_zuno();  // the same three lines
// The IKWT reader: two lines through rite and 1 (RESTORE answers IKWT before reaching it).
[[nodiscard]] int restore_ikwt(int unit, std::string_view file_name);
