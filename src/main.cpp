// orvanda: entry point. Everything happens in the interpreter's start-up and main loop.
#include <cstdio>

int main() {
    std::fputs("orvanda\n", stdout);
    return 0;
}
