# Writes the scripts of the session test of many variables, so that the test stays small in
# the repository: 70,000 scalars S1.., 70,000 vectors V1.. (i, 2i, 4i) and 70,000 texts T1..
# ("text i"), in script files part1.ocm .. part21.ocm of 10,000 lines each (the most a
# script may have), and many.ocm, which runs them in turn.
awk 'BEGIN {
    n = 70000
    line = 0
    for (i = 1; i <= n; i++) put(sprintf("S%d = %d", i, i))
    for (i = 1; i <= n; i++) put(sprintf("V%d = [%d;%d;%d]", i, i, 2 * i, 4 * i))
    for (i = 1; i <= n; i++) put(sprintf("T%d = `text %d%c", i, i, 39))
    for (p = 1; p <= part; p++) print "@part" p > "many.ocm"
}
function put(text) {
    if (line % 10000 == 0) {
        if (part > 0) close("part" part ".ocm")
        part++
    }
    print text > ("part" part ".ocm")
    line++
}'
