// Stand-in for the CALL command routine while it is not built: it answers "not available
// yet" under CALL and fails. It is replaced by the real routine, under the same name and
// declaration (eval/call_command.h), when that is built.
#include "eval/call_command.h"
#include "interp/messages.h"

int call_sharable() {
    error_message("CALL", "not available yet");
    return 1;
}
