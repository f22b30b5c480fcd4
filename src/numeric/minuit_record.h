// What the MINUIT command hands its function routine orvanda_fcn: the mode, the data and
// weight vectors of chi-square mode, and the last function value. Written by the command
// and read by orvanda_fcn (minuit_command.cpp).
#pragma once

#include <cstdint>

struct MinuitOrvanda {
    double chisq = 0.0;        // the last function value
    std::int32_t inityd = 0;   // pool address of y (chi-square mode)
    std::int32_t initwd = 0;   // pool address of the weights (chi-square mode)
    std::int32_t numd = 0;     // number of points (chi-square mode)
    bool minflag = false;      // true in direct mode
};
constinit inline MinuitOrvanda minuitorvanda;
