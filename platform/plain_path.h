// The switch that turns every fast path off: with ORVANDA_PLAIN set to anything but "0" or
// the empty text, the evaluator and the commands compute each statement the plain way (no
// fused or threaded kernels, no results written over an operand, nothing left uncomputed for
// a later item, sorts and selections by their plain algorithms). A fast path must give what
// the plain one gives, statement after statement; tools/plain_differential.py runs generated
// sessions both ways and compares them.
#pragma once

// True when the plain path is asked for; read from the environment once, at the first call.
[[nodiscard]] bool plain_path();
