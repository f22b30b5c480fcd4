// The shipped user hooks: small example bodies of USER1..USER8, USERN (exe_cut) and the CALL
// subroutines SUB1..SUB8. Users replace them with their own code under the same names;
// calcfn calls the functions, the CALL command calls the subroutines.
#include "eval/user_hooks.h"

#include "interp/messages.h"
#include "platform/int_conv.h"
#include "platform/recio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

// ---------------------------------------------------------------- function hooks

double user1(const user_hook_arguments& a) { return a[0]; }
double user2(const user_hook_arguments& a) { return a[0] + a[1]; }
double user3(const user_hook_arguments& a) { return a[0] + a[1] + a[2]; }
double user4(const user_hook_arguments& a) { return a[0] + a[1] + a[2] + a[3]; }
double user5(const user_hook_arguments&) { return 5.0; }
double user6(const user_hook_arguments&) { return 6.0; }

// USER7(n, x): x added n times to 0 (repeated addition, not n*x, which rounds differently).
double user7(const user_hook_arguments& a) {
    const int n = saturated_int(a[0]);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += a[1];
    return sum;
}

double user8(const user_hook_arguments&) { return 8.0; }

// Empty until a user supplies it; gives 0.
double exe_cut(const user_hook_arguments&, std::int32_t) { return 0.0; }

// ---------------------------------------------------------------- subroutine hooks

namespace {

// Argument k is of the given kind and carries its data.
bool is_numeric(const sub_hook_arguments& args, int k, std::int32_t kind) {
    return args.iatype[k] == kind && args.values[k] != nullptr;
}
bool is_vector(const sub_hook_arguments& args, int k) { return is_numeric(args, k, SUBARG_VECTOR); }
bool is_text(const sub_hook_arguments& args, int k) {
    return args.iatype[k] == SUBARG_TEXT && args.chars[k] != nullptr;
}

int size_of(const sub_hook_arguments& args, int k, int dimension) {
    return std::max(0, static_cast<int>(args.icode[k][dimension]));
}

// Writes the lines of a failure and marks the call as failed.
void fail(sub_hook_arguments& args, std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) rite(line);
    args.ier = -1;
}

// SUB6 to SUB8: x(i) = factor*y(i) + x(i).
void scale_and_add(sub_hook_arguments& args, int factor, std::string_view header) {
    if (!is_vector(args, 0)) return fail(args, {header, "    first argument is not a vector"});
    if (!is_vector(args, 1)) return fail(args, {header, "    second argument is not a vector"});
    const int n = std::min(size_of(args, 0, 0), size_of(args, 1, 0));
    double* x = args.values[0];
    const double* y = args.values[1];
    for (int i = 0; i < n; ++i) x[i] = factor * y[i] + x[i];
    args.iupdate[0] = 1;
}

// The next value of a list-directed read of one number a record: blank records are passed
// over; a D exponent is accepted like E. record_no counts the records read.
recio::Read read_list_value(int unit, double& value, int& record_no) {
    std::string record;
    for (;;) {
        const recio::Read status = recio::read_record(unit, record);
        if (status != recio::Read::Ok) return status;
        ++record_no;
        const std::size_t start = record.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        std::size_t end = record.find_first_of(" ,", start);
        if (end == std::string::npos) end = record.size();
        std::string item = record.substr(start, end - start);
        std::replace_if(item.begin(), item.end(), [](char c) { return c == 'D' || c == 'd'; }, 'E');
        char* stop = nullptr;
        value = std::strtod(item.c_str(), &stop);
        if (item.empty() || stop != item.c_str() + item.size()) return recio::Read::Error;
        return recio::Read::Ok;
    }
}

// Reads x(1), x(2), ... from the file, one number a record; returns the count read, or -1
// after reporting a read error.
int read_numbers(int unit, const std::string& name, double* x, int capacity) {
    int count = 0;
    int record_no = 0;
    double value = 0.0;
    while (count < capacity) {
        const recio::Read status = read_list_value(unit, value, record_no);
        if (status == recio::Read::EndOfFile) return count;
        if (status == recio::Read::Error) {
            char number[16];
            std::snprintf(number, sizeof number, "%3d", record_no);
            rite("*** error in SUB5");
            rite("    reading line#" + std::string(number) + " from file: " + name);
            return -1;
        }
        x[count++] = value;
    }
    if (read_list_value(unit, value, record_no) != recio::Read::EndOfFile) {
        rite("message from SUB5");
        rite("max. number of elements from the file has been read");
        rite("but there is more that could be read");
    }
    return count;
}

}  // namespace

// SUB1(x1, x2, d): d = 0 when the vectors are equal element by element, 1 otherwise.
void sub1(sub_hook_arguments& args) {
    if (!is_vector(args, 0)) return fail(args, {"error in SUB1:  first argument is not a vector"});
    if (!is_vector(args, 1)) return fail(args, {"error in SUB1:  second argument is not a vector"});
    if (!is_numeric(args, 2, SUBARG_SCALAR)) return fail(args, {"error in SUB1:  third argument is not a scalar"});
    const int n = size_of(args, 0, 0);
    if (n != size_of(args, 1, 0)) return fail(args, {"error in SUB1:  input vectors not the same length"});
    const bool equal = std::equal(args.values[0], args.values[0] + n, args.values[1]);
    *args.values[2] = equal ? 0.0 : 1.0;
    args.iupdate[2] = 1;
}

// SUB2(xin, xout, a): xout(i) = xin(i)/a; an element of xin above 100 is refused.
void sub2(sub_hook_arguments& args) {
    if (!is_vector(args, 0)) return fail(args, {"error in SUB2:  first argument is not a vector"});
    if (!is_vector(args, 1)) return fail(args, {"error in SUB2:  second argument is not a vector"});
    if (!is_numeric(args, 2, SUBARG_SCALAR)) return fail(args, {"error in SUB2:  third argument is not a scalar"});
    const int n = std::min(size_of(args, 0, 0), size_of(args, 1, 0));
    const double* xin = args.values[0];
    double* xout = args.values[1];
    const double a = *args.values[2];
    for (int i = 0; i < n; ++i) {
        if (xin[i] > 100.0) return fail(args, {"error in SUB2:  XIN(I) > 100"});
        xout[i] = xin[i] / a;
    }
    args.iupdate[1] = 1;
}

// SUB3(m, d): d(j) = m(j, j) of a square matrix. Only as many diagonal elements as d holds
// are written: the subroutine cannot make d longer.
void sub3(sub_hook_arguments& args) {
    if (!is_numeric(args, 0, SUBARG_MATRIX)) return fail(args, {"error in SUB3:  first argument is not a matrix"});
    if (!is_vector(args, 1)) return fail(args, {"error in SUB3:  second argument is not a vector"});
    const int n = size_of(args, 0, 0);
    if (n != size_of(args, 0, 1)) return fail(args, {"Use a square matrix for SUB3"});
    const int count = std::min(n, size_of(args, 1, 0));
    const double* m = args.values[0];
    double* d = args.values[1];
    for (int j = 0; j < count; ++j) d[j] = m[static_cast<std::size_t>(j) * n + j];
    args.iupdate[1] = 1;
}

// SUB4(x, m, y): y(i) = sum over j of x(j) times the element stored at (j-1)*nc + i.
void sub4(sub_hook_arguments& args) {
    constexpr std::string_view header = "*** error in SUB4";
    if (!is_vector(args, 0)) return fail(args, {header, "    first argument is not a vector"});
    if (!is_numeric(args, 1, SUBARG_MATRIX)) return fail(args, {header, "    second argument is not a matrix"});
    if (!is_vector(args, 2)) return fail(args, {header, "    third argument is not a vector"});
    const int nr = size_of(args, 1, 0);
    const int nc = size_of(args, 1, 1);
    if (size_of(args, 0, 0) != nr) {
        return fail(args, {header, "    vector length not equal to row dimension of matrix"});
    }
    if (size_of(args, 2, 0) != nc) {
        return fail(args, {header, "    output vector length not equal to column dimension of matrix"});
    }
    const double* x = args.values[0];
    const double* m = args.values[1];
    double* y = args.values[2];
    for (int i = 0; i < nc; ++i) {
        double sum = 0.0;
        for (int j = 0; j < nr; ++j) sum += x[j] * m[static_cast<std::size_t>(j) * nc + i];
        y[i] = sum;
    }
    args.iupdate[2] = 1;
}

// SUB5(f, x, y): x is read from the file f, one number a record, then x(i) = 5*x(i) + y(i);
// x's length becomes the number of elements so combined.
void sub5(sub_hook_arguments& args) {
    constexpr std::string_view header = "*** error in SUB5";
    if (!is_text(args, 0)) return fail(args, {header, "    first argument is not a text string"});
    if (!is_vector(args, 1)) return fail(args, {header, "    second argument is not a vector"});
    if (!is_vector(args, 2)) return fail(args, {header, "    third argument is not a vector"});
    const int length = size_of(args, 0, 0);
    if (length > 80) return fail(args, {header, "    text string is longer than 80 characters"});
    std::string name(args.chars[0], static_cast<std::size_t>(length));
    name.erase(name.find_last_not_of(' ') + 1);

    const std::string unable = "    unable to open file: " + name;
    const int unit = recio::find_unit();
    if (unit < 0) return fail(args, {header, unable});
    if (recio::open_unit(unit, name, recio::Status::Input, recio::Form::Formatted) != 0) {
        return fail(args, {header, unable});
    }
    double* x = args.values[1];
    const int nread = read_numbers(unit, name, x, size_of(args, 1, 0));
    recio::close_unit(unit);
    if (nread < 0) {
        args.ier = -1;
        return;
    }
    const int n = std::min(nread, size_of(args, 2, 0));
    const double* y = args.values[2];
    for (int i = 0; i < n; ++i) x[i] = 5.0 * x[i] + y[i];
    args.icode[1][0] = n;
    args.iupdate[1] = 1;
}

void sub6(sub_hook_arguments& args) { scale_and_add(args, 6, "*** error in SUB6"); }
void sub7(sub_hook_arguments& args) { scale_and_add(args, 7, "*** error in SUB7"); }
void sub8(sub_hook_arguments& args) { scale_and_add(args, 8, "*** error in SUB8"); }
