// The operations of the foreign data formats that the interpreter calls directly.
// map_hbook is run by the MAP\HBOOK branch of the dispatcher with the file name as typed
// (upper case); 0, or 1 after reporting its failure.
#pragma once

#include <string_view>

[[nodiscard]] int map_hbook(std::string_view file_name);  // MAP\HBOOK
