#!/bin/sh
# Rebuilds format_table.ref with gfortran (needed only when format_cases.txt or the program
# changes; the unit test itself never needs gfortran).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
gfortran -O0 -o "$tmp/format_table" format_table.f90
"$tmp/format_table" format_cases.txt > format_table.ref
rm -rf "$tmp"
