// VOLUME: the volume under a surface given as a matrix of heights over a grid, with its
// column and row coordinates or 1, 2, 3, ..., or (\NOMATRIX) over scattered points
// (volume_scattered.h). Called by the dispatcher through numeric_commands.h.
#include "interp/qualifier_registry.h"
#include "numeric/numeric_commands.h"

#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "numeric/qualifier_matcher.h"
#include "numeric/volume_scattered.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The volume over the grid: each cell split along its diagonal from (x(j), y(i+1)) to
// (x(j+1), y(i)), each triangle its area times the mean of its corner heights. z by columns.
double grid_volume(const double* x, const double* y, const double* z, int nrow, int ncol) {
    double v = 0.0;
    // Heights are stored column by column, so row i of column j lies at j * nrow + i. The widening
    // cast comes before the multiplication so that a large matrix does not overflow int.
    const auto at = [&](int i, int j) { return z[static_cast<std::ptrdiff_t>(j) * nrow + i]; };
    // Both loops stop one short because a cell needs the next row and column. A matrix with a
    // single row or column has no cells and gives 0.
    for (int j = 0; j + 1 < ncol; ++j) {
        for (int i = 0; i + 1 < nrow; ++i) {
            // Half the cell's area, shared by its two triangles. It is signed: coordinates that
            // descend along one axis make the contribution negative, and descending along both
            // cancels out.
            const double a = (x[j + 1] - x[j]) * 0.5 * (y[i + 1] - y[i]);
            // For a unit cell with heights 1 and 2 down the first column and 3 and 4 down the
            // second, a is 0.5. The first triangle adds 0.5 * 6 / 3 = 1 and the second 0.5 * 9 / 3
            // = 1.5, giving 2.5.
            v += a * ((at(i, j) + at(i + 1, j)) + at(i, j + 1)) / 3.0;
            v += a * ((at(i, j + 1) + at(i + 1, j + 1)) + at(i + 1, j)) / 3.0;
        }
    }
    return v;
}


constexpr std::string_view routine = "VOLUME";

// Temporary space is released only when volumecalc() returns, because grid_volume reads the
// heights in place through the pool address rather than from a copy.
struct VolumeExit {
    VolumeExit() = default;
    VolumeExit(const VolumeExit&) = delete;
    VolumeExit& operator=(const VolumeExit&) = delete;
    ~VolumeExit() { delete_temp_space(); }
};

// Default coordinates for a bare matrix: 3 gives 1, 2, 3. The unit spacing makes every cell's area
// 1.
std::vector<double> counting(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i + 1;
    return v;
}

struct VolumeOptions {
    bool polar = false;
    bool matrix = true;
};
constexpr std::array<numeric::SwitchKeyword<VolumeOptions>, 3> volume_switches{{
    {"POLAR", &VolumeOptions::polar, true},
    {"MATRIX", &VolumeOptions::matrix, true},
    {"NOMATRIX", &VolumeOptions::matrix, false},
}};
const QualifierRegistration volume_registered{"VOLUME", volume_switches};

}  // namespace

int volumecalc() {
    VolumeExit exit_guard;
    VolumeOptions options;
    std::string echo = "VOLUME";
    numeric::read_switch_qualifiers(routine, volume_switches, options, echo);
    const bool polar = options.polar;
    const bool matrix = options.matrix;
    // The scattered form takes over here with the echo built so far and reads its own fields.
    // POLAR is meaningful only there, hence the rejection that follows for a matrix.
    if (!matrix) return scattered_volume(polar, echo);
    if (polar) {
        error_message(routine, "polar coordinates not recognized with a matrix");
        return 1;
    }
    if (store_cmd::field_type(2) != field_text) {
        error_message(routine, "expecting matrix or independent vector");
        return 1;
    }
    const std::string first = store_cmd::field(2);
    int nd = 0;
    double scalar = 0.0;
    std::int32_t address = 0;
    int n1 = 0;
    int n2 = 0;
    int n3 = 0;
    if (get_variable(first, nd, scalar, address, n1, n2, n3) != 0) return 1;
    if (nd == 0 || nd == 3) {
        error_message(routine, first + (nd == 0 ? " is a scalar" : " is a tensor"));
        return 1;
    }
    echo += " " + first;
    ParseInputLine& p = parseinputline;
    std::vector<double> x;
    std::vector<double> y;
    // These start out describing the first field as the matrix itself. When that field turns out
    // to be a vector, get_matrix below overwrites all three.
    std::int32_t z = address;
    int nrow = n1;
    int ncol = n2;
    int out_field = 3;
    if (nd == 1) {
        x.assign(r8_ptr(address), r8_ptr(address) + n1);
        if (p.nfld < 4) p.nfld = 4;
        std::int32_t ya = 0;
        int ny = 0;
        // The parser arrays count from 0 while store_cmd::field counts from 1, so strings[2] is
        // field 3 and strings[3] is field 4.
        if (get_vector(p.strings[2], p.lenst[2], p.itype[2], routine, "dependant variable", ya, ny) != 0) return 1;
        echo += " " + store_cmd::field(3);
        y.assign(r8_ptr(ya), r8_ptr(ya) + ny);
        if (get_matrix(p.strings[3], p.lenst[3], p.itype[3], routine, "matrix", z, nrow, ncol) != 0) return 1;
        echo += " " + store_cmd::field(4);
        // x runs across columns and y down rows. grid_volume takes its loop limits from the matrix
        // alone, so both lengths must match exactly or it would read past the coordinates.
        if (static_cast<int>(x.size()) != ncol) {
            error_message(routine, "length of independent variable different than the number of columns in the matrix");
            return 1;
        }
        if (static_cast<int>(y.size()) != nrow) {
            error_message(routine, "length of dependent variable different than the number of rows in the matrix");
            return 1;
        }
        out_field = 5;
    } else {
        x = counting(ncol);
        y = counting(nrow);
    }
    // The output name is optional and decides between storing a scalar and printing the result.
    // Its field is 3 after a bare matrix and 5 after x, y and matrix.
    const bool named = store_cmd::field_type(out_field) == field_text;
    std::string out_name;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
    if (named) {
        int index = 0;
        int ier = 0;
        get_output_variable(store_cmd::field(out_field), index, ngroups, spec1, spec2, spec3, ier);
        if (ier != 0) {
            get_variable_error(routine, ier);
            return 1;
        }
        out_name = store_cmd::parsed_name();
        echo += " " + store_cmd::field(out_field);
    }
    const double v = grid_volume(x.data(), y.data(), r8_ptr(z), nrow, ncol);
    store_cmd::set_echo_line(echo);
    if (named) {
        // Dimension 0 stores v itself as a scalar, so no array address or lengths are passed.
        if (put_variable(out_name, ngroups, spec1, spec2, spec3, 0, v, 0, 0, 0, 0, echo, routine) != 0) return 1;
    } else {
        rite("Volume = " + real8_to_char(v));
    }
    write_stack_line(echo);
    return 0;
}
