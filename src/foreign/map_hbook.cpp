// MAP\HBOOK: HBOOK global sections cannot be mapped on this platform; the call only says so.
// Called by the dispatcher's MAP branch, which takes the error exit on 1.
#include "foreign/map_hbook.h"

#include "interp/messages.h"

int map_hbook(std::string_view) {
    error_message("MAP\\HBOOK", "HBOOK mapping not supported on this machine");
    return 1;
}
