// The saved error of the record I/O layer: the error number of the last input/output call
// that failed, 0 when the last call on a file (not standard input or output) succeeded.
// put_formsg shows its text. A caller reporting a failure of its own that is no call of the
// layer (no memory for a page, no free unit) sets it.
#pragma once

namespace recio {

int last_error();
void set_last_error(int error);

}  // namespace recio
