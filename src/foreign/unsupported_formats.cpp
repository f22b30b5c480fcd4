// The formats this platform does not read: RESTORE\ZUNO and the IKWT reader answer with
// fixed lines. (RESTORE answers RESTORE\IKWT itself before opening anything.)
#include <string_view>

#include "foreign/foreign_readers.h"
#include "interp/messages.h"
#include "platform/recio.h"

namespace {

// To standard output only, never the journal.
void write_zuno_lines() {
    (void)recio::write_record(recio::kStdout, " ZUNO not implemented in this version of ORVANDA");
    (void)recio::write_record(recio::kStdout, " please run  SITE$DISK:[TESSARIN.ZUNO]TESSARIN_ZUNO.EXE");
    (void)recio::write_record(recio::kStdout, " for TESSARIN linked with ZUNO");
}

}  // namespace

int restore_zuno(bool, bool, bool, std::string_view) {
    write_zuno_lines();
    return 0;
}

void map_zuno() { write_zuno_lines(); }

int restore_ikwt(int, std::string_view) {
    rite("RESTORE\\IKWT is not available on this machine");
    rite("             nothing has been restored");
    return 1;
}
