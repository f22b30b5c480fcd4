// Our own function minimiser with an interactive command loop (MIGRAD, SIMPLEX, HESSE,
// MINOS, FIX, SET ERRDEF, ...), entered through the classic calls mninit, mnparm, mnintr and
// read back with mnemat, mnpout and mnerrs. Called by the MINUIT command
// (src/numeric/minuit_command.cpp); it reads and writes only through the reader and writer
// it is handed, never through the interpreter.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace minuit {

// The function to minimise: npar parameters in x, the value into fval. grad is never
// expected to be filled. iflag is 4 during minimisation and 3 for the final call at the
// best point. Returns 0, or non-zero when the value could not be computed (fval is then
// not read and the running command is abandoned).
using Fcn = int (*)(int npar, double* grad, double& fval, const double* x, int iflag, void* futil);

// The next command line: 0 with the line, non-zero at end of input.
using LineReader = std::function<int(std::string& line)>;
// One line of printout.
using LineWriter = std::function<void(std::string_view line)>;
// Draws a closed error contour: the points' values of parameters 1 and 2 (the first point
// repeated at the end) and the two parameter names.
using ContourPlotter = std::function<void(const std::vector<double>& x, const std::vector<double>& y,
                                          std::string_view name_x, std::string_view name_y)>;

// Where the command lines come from and the printout goes, as SHOW INPUT and SHOW OUTPUT
// tell it: the units, the command file's name (empty for the terminal) and whether the
// commands are typed.
struct Dialogue {
    int input_unit = 5;
    std::string input_name;
    bool interactive = true;
    int output_unit = 6;
    // The commands are typed at the prompt: the interrupt key stops the running command and
    // the loop reads on. Otherwise (command files, scripts) it ends the loop.
    bool key_resumes = false;
};

inline constexpr int max_parameters = 50;
inline constexpr int name_length = 10;

// Resets the one minimiser state, seeds its random generator and prints its first line.
// SAVE with a file name writes through the save unit; MNCONTOUR hands its curve to plotter
// (which may be empty).
void mninit(LineReader reader, LineWriter writer, int save_unit, ContourPlotter plotter = {}, Dialogue dialogue = {});

// Defines parameter k (1-based) with a start value and step, between lower < upper, or
// unbounded when both are 0. Other limits, or a step of 0 or less: ierflg becomes 1 and the
// parameter stays undefined. A start value outside the limits moves to their middle.
void mnparm(int k, std::string_view name, double value, double step, double lower, double upper, int& ierflg);

// The command loop: reads commands until RETURN, END, EXIT, STOP or the end of input, then
// calls fcn once with iflag 3 at the best point.
void mnintr(Fcn fcn, void* futil);

// The covariance matrix in the parameters' own units into emat (ndim x ndim, symmetric):
// the free parameters' in the top-left corner, in the order of their numbers (a fixed one
// takes no row), zeros elsewhere and before an error matrix exists.
void mnemat(double* emat, int ndim);

// Parameter k: its name, value and error in its own units (the start step until an error
// matrix exists; 0 for a fixed parameter), its limits (0, 0 when none) and its internal number
// (0 when fixed, -1 when undefined).
void mnpout(int k, std::string& name, double& value, double& error, double& lower, double& upper, int& internal);

// The MINOS errors of parameter k (0 until MINOS has found them), its parabolic error and
// global correlation coefficient.
void mnerrs(int k, double& eplus, double& eminus, double& eparab, double& globcc);

}  // namespace minuit
