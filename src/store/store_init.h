// The first variable tables, made once at start-up by initialize_orvanda: the numeric table,
// the scalar data tables, the empty text table, and the constants PI and E.
#pragma once

// Makes the tables and defines PI and E as FIXED scalars with the history line
// "pre-defined constant". Variables left from an earlier call are removed first.
// 0, or 1 after the pool's message (the caller then stops the program).
[[nodiscard]] int create_first_tables();
