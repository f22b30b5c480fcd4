# Prints the dots of an EPS file as a picture: one line per dot position along the first
# coordinate, one character per position along the second, "*" a dot, "." none; the
# positions run in steps of the grid pitch (the argument, in EPS units) from the first dot.
awk -v p="$2" '/ d$/ { n++; a[n] = $1; b[n] = $2; if (n == 1 || $1 < a0) a0 = $1; if (n == 1 || $1 > a1) a1 = $1;
  if (n == 1 || $2 < b0) b0 = $2; if (n == 1 || $2 > b1) b1 = $2; dot[$1 " " $2] = 1 }
  END { for (x = a0; x <= a1; x += p) { s = ""; for (y = b0; y <= b1; y += p) s = s ((x " " y) in dot ? "*" : "."); print s } }' "$1"
