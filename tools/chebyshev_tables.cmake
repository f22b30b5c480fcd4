# Writes the Chebyshev coefficient tables of the mathematical function library as constexpr
# arrays, each decimal text kept as the literal. Run at build time by CMakeLists.txt:
#   cmake -DTABLE_DIR=<src/mathlib/chebyshev> -DOUTPUT=<header> -P chebyshev_tables.cmake
# Fails on a missing file, a count that differs from the expected one, or a value that is
# not a signed decimal with exponent.

# Every table with its length, as the series routines need them.
set(TABLES
  ae10cs:50 ae11cs:60 ae12cs:41 ae13cs:50 ae14cs:64 ai02cs:69 ai0cs:46 ai12cs:69 ai1cs:46
  aifcs:13 aigcs:13 aip1cs:57 aip2cs:37 ak02cs:33 ak0cs:38 ak12cs:33 ak1cs:38 algmcs:15
  alnrcs:43 am20cs:57 am21cs:60 am22cs:74 apsics:16 ath0cs:53 ath1cs:58 ath2cs:72 bern:20
  bi0cs:18 bi1cs:17 bif2cs:15 bifcs:13 big2cs:15 bigcs:13 bip1cs:47 bip2cs:88 bk0cs:16
  bk1cs:16 cotcs:15 e11cs:29 e12cs:25 gamcs:42 psics:42)

if(NOT TABLE_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "chebyshev_tables.cmake needs TABLE_DIR and OUTPUT")
endif()

set(text "// Generated from ${TABLE_DIR} by tools/chebyshev_tables.cmake: do not edit.\n")
string(APPEND text "#pragma once\n\n#include <array>\n\nnamespace mathlib::tables {\n")
foreach(entry IN LISTS TABLES)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 expected)
  set(file "${TABLE_DIR}/${name}.txt")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Chebyshev table ${file} is missing")
  endif()
  file(STRINGS "${file}" lines)
  list(POP_FRONT lines header)
  if(NOT header MATCHES "^# ${name}: ${expected} coefficients")
    message(FATAL_ERROR "${file}: header '${header}' does not announce ${expected} coefficients")
  endif()
  list(LENGTH lines count)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "${file}: ${count} values, expected ${expected}")
  endif()
  string(APPEND text "\ninline constexpr std::array<double, ${expected}> ${name} = {\n")
  set(index 0)
  foreach(value IN LISTS lines)
    math(EXPR index "${index} + 1")
    if(NOT value MATCHES "^[+-]\\.[0-9]+E[+-]?[0-9]+$")
      message(FATAL_ERROR "${file}: entry ${index} '${value}' is not a signed decimal like -.123E-4")
    endif()
    string(REGEX REPLACE "^\\+" "" literal "${value}")
    string(APPEND text "    ${literal},\n")
  endforeach()
  string(APPEND text "};\n")
endforeach()
string(APPEND text "\n}  // namespace mathlib::tables\n")

# Rewrite only on a change, so that a rebuild does not recompile the library for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
