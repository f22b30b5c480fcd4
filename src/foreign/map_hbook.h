// MAP\HBOOK: mapping an HBOOK global section. Called by the dispatcher's MAP branch.
#pragma once

#include <string_view>

// Reports the error that mapping is not supported here and returns 1.
int map_hbook(std::string_view name);
