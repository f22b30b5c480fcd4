// orvanda: entry point. Everything happens in the interpreter's start-up and main loop
// (interp/startup.cpp); no command-line arguments are read.
#include "interp/startup.h"

int main() { orvanda_main(); }
