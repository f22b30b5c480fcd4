# The moves and draws of a PostScript page, without its header.
grep -E ' (m|l)$' "$1"
