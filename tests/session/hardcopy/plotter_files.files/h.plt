.(.J.@;2:.I80;;17:.N;19:
IN;SP1;PU;
PU;
SP1;
PU     0     0;
VS20;
PU;
SP1;
PU0,0;SP;AF;
