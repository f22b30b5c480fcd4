// The command routines of the graph commands and settings (GRAPH, WINDOW, LEGEND, SET, ...).
// Called by the dispatcher's front ends after the line is parsed and completed; each reads
// the parsed line itself and returns 0, or 1 after reporting its failure.
#pragma once

[[nodiscard]] int orvanda_auto_scale();  // AUTOSCALE
[[nodiscard]] int display();             // DISPLAY
[[nodiscard]] int graph_vectors();       // GRAPH
[[nodiscard]] int orvanda_get();         // GET
[[nodiscard]] int glegend();             // LEGEND
[[nodiscard]] int pie_graph();           // PIEGRAPH
[[nodiscard]] int scales();              // SCALES
[[nodiscard]] int world_orvanda();       // WORLD
[[nodiscard]] int zero_lines();          // ZEROLINES
[[nodiscard]] int window();              // WINDOW; may list the window table on the terminal
[[nodiscard]] int labels();              // LABEL; called only when field 1 has a qualifier
int hardcopy();                          // HARDCOPY; the dispatcher does not act on its result
int resize();                            // RESIZE; the dispatcher does not act on its result
// SET. png_size_changed is set false on entry and true when SET PNG stored a new PNG page size.
[[nodiscard]] int orvanda_set(bool& png_size_changed);
