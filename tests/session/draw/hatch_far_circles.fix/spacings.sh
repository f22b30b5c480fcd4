# The spacings, in device units, between the hatch lines of a PostScript page where they
# meet its top edge (the highest points drawn after the page start; the top left corner,
# where lines end that leave by the left edge, left out), each with how often it comes.
grep -E ' (m|l)$' "$1" | awk 'NR > 1 { if ($2 > top) top = $2; y[NR] = $2; x[NR] = $1 }
    END { for (i = 2; i <= NR; i++) if (y[i] == top) print x[i] }' |
    sort -n | awk 'NR > 2 { print $1 - last } { last = $1 }' | sort -n | uniq -c | awk '{ printf "%s(%s) ", $2, $1 }'
echo
