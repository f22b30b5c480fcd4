%!PS-Adobe-2.0 EPSF-2.0
%%BoundingBox:     0    0    0    0
%%Creator: KELVOR Graphics
%%EndComments
/saveobj save def
/s {stroke} bind def
/m {moveto} bind def
/l {lineto} bind def
/d {moveto 0 0 rlineto} bind def
/c00 {1 1 1 setrgbcolor} bind def
/c01 {1 0 0 setrgbcolor} bind def
/c02 {0 0 1 setrgbcolor} bind def
/c03 {1 0 1 setrgbcolor} bind def
/c04 {0 1 0 setrgbcolor} bind def
/c05 {.85 .65 .13 setrgbcolor} bind def
/c06 {0 1 1 setrgbcolor} bind def
/c07 {0 0 0 setrgbcolor} bind def
/c08 {1 .5 0 setrgbcolor} bind def
/c09 {1 0 .5 setrgbcolor} bind def
/c10 {0 1 .5 setrgbcolor} bind def
/c11 {0 .5 1 setrgbcolor} bind def
0.24 0.24 scale
1 setlinecap
1 setlinejoin
%%EndProlog
c00
     2 setlinewidth
0 3276 m
150 3126 m
s c07
c07
0 0 m s
saveobj restore
showpage
%%Trailer
