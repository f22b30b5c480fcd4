// The command routines of the numerical analysis and fitting commands (FIT, BIN, SORT, ...).
// Called by the dispatcher's front ends after the line is parsed and completed; each reads
// the parsed line itself and returns 0, or 1 after reporting its failure.
#pragma once

#include <array>
#include <string_view>

[[nodiscard]] int best_fit();            // BESTFIT
[[nodiscard]] int bin();                 // BIN
[[nodiscard]] int bin2d();               // BIN2D
[[nodiscard]] int filter();              // FILTER
[[nodiscard]] int fit();                 // FIT
[[nodiscard]] int fmin();                // FMIN
[[nodiscard]] int fzero();               // FZERO
[[nodiscard]] int generate_vector();     // GENERATE
[[nodiscard]] int orvanda_minuit();      // MINUIT
[[nodiscard]] int orvanda_statistics();  // STATISTICS
[[nodiscard]] int peak();                // PEAK
[[nodiscard]] int polygon();             // POLYGON
[[nodiscard]] int rebin();               // REBIN
[[nodiscard]] int sort();                // SORT
[[nodiscard]] int transform();           // TRANSFORM
[[nodiscard]] int unique();              // UNIQUE
[[nodiscard]] int volumecalc();          // VOLUME

// FILTER's qualifiers in the order they are matched: each one chooses the whole filter (a
// leading "-" the opposite one), and the last one typed wins. The front end's template
// follows the same choice.
inline constexpr std::array<std::string_view, 4> filter_qualifiers{"MEDIAN", "MEAN", "NONRECURSIVE", "RECURSIVE"};
