// FFT (cosine and sine, or amplitude and phase, coefficients of a real series), IFFT (the
// series back from such a table) and CONVOL (direct or transform convolution and
// deconvolution). Called by the engine through size_array_function / run_array_function.
#include "eval/array_functions.h"

#include "eval/function_table.h"
#include "numeric/fft.h"
#include "platform/interrupt.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

int transform_failure(int fn, int code) {
    switch (code) {
        case 1: return report_failure(fn, fn == FN_CONVOL ? "prime factor is too large" : "prime factor too large");
        case 2: return report_failure(fn, "too many distinct prime factors");
        case cft_interrupted: return engine_interrupted();
        default: return report_failure(fn, "product of square-free factors too large");
    }
}

// The transform of the n values (re, im) in place.
int transform(int fn, double* re, double* im, int n, int isn) {
    const int code = cft(re, im, n, n, n, isn);
    return code == 0 ? 0 : transform_failure(fn, code);
}

// The forward transform of the real series y into (re, im), y unchanged.
int transform_real(int fn, const double* y, int n, double* re, double* im) {
    const int code = cft_real(y, n, re, im);
    return code == 0 ? 0 : transform_failure(fn, code);
}

bool overlaps(const double* a, std::int64_t na, const double* b, std::int64_t nb) { return a < b + nb && b < a + na; }

// The coefficient keyword of FFT and IFFT: true for COS&SIN, false for AMP&PHASE.
int coefficient_keyword(const FunctionCall& call, bool& cos_sin) {
    std::string keyword;
    if (keyword_argument(call, 2, "2nd", "AMP&PHASE", keyword) != 0) return 1;
    if (keyword != "COS&SIN" && keyword != "AMP&PHASE") return report_failure(call.fn, "invalid keyword");
    cos_sin = keyword == "COS&SIN";
    return 0;
}

double degrees_per_radian() { return 180.0 / std::acos(-1.0); }

int run_fft(const FunctionCall& call, int w) {
    bool cos_sin = false;
    if (coefficient_keyword(call, cos_sin) != 0) return 1;
    OperandView y;
    if (argument_view(call, 1, y) != 0) return 1;
    const std::int64_t n = y.nd == 0 ? 0 : y.count();
    const std::int64_t h = n / 2;
    if (n < 4 || n % 2 != 0) return engine_fail("the RPN code is invalid: result of FFT function");
    int length = 0;
    if (routine_length(call, n, length) != 0) return 1;
    double* out = result_array(w, n + 2);
    if (out == nullptr) return 1;
    // The transform's real parts go to the result array itself (unless it shares memory with
    // the argument), the argument only read. Row k then reads parts k only and writes column
    // 1 at k and column 2 at h + 1 + k: past every real part still to be read.
    ScratchReals im, apart;
    const bool shared = overlaps(out, n + 2, y.data, n);
    if (make_scratch({&im}, n) != 0 || (shared && make_scratch({&apart}, n) != 0)) return 1;
    double* re = shared ? apart.get() : out;
    if (transform_real(call.fn, y.data, length, re, im.get()) != 0) return 1;
    double* col1 = out;
    double* col2 = out + h + 1;
    const double scale = 2.0 / static_cast<double>(n);
    col1[0] = scale * re[0];
    col2[0] = 0.0;
    for (std::int64_t k = 1; k < h; ++k) {
        const double c = scale * re[k];
        const double s = scale * im[static_cast<std::size_t>(k)];
        if (cos_sin) {
            col1[k] = c;
            col2[k] = s;
            continue;
        }
        const double a = std::sqrt(c * c + s * s);
        double phase = a == 0.0 ? 0.0 : std::atan2(s, c) * degrees_per_radian();
        if (phase < 0.0) phase += 360.0;
        col1[k] = a;
        col2[k] = phase;
    }
    const double c = re[h] / static_cast<double>(n);
    col1[h] = cos_sin ? c : std::fabs(c);
    col2[h] = !cos_sin && c < 0.0 ? 180.0 : 0.0;
    return 0;
}

int run_ifft(const FunctionCall& call, int w) {
    bool cos_sin = false;
    if (coefficient_keyword(call, cos_sin) != 0) return 1;
    OperandView c;
    if (argument_view(call, 1, c) != 0) return 1;
    const std::int64_t r = c.ext[1];
    const std::int64_t n = 2 * r - 2;
    if (c.nd != 2 || c.ext[2] != 2 || r < 3) return engine_fail("the RPN code is invalid: result of IFFT function");
    int length = 0;
    if (routine_length(call, n, length) != 0) return 1;
    double* out = result_array(w, n);
    if (out == nullptr) return 1;
    // The real parts are built and transformed in the result array itself, unless it shares
    // memory with the argument.
    ScratchReals im, apart;
    const bool shared = overlaps(out, n, c.data, 2 * r);
    if (make_scratch({&im}, n) != 0 || (shared && make_scratch({&apart}, n) != 0)) return 1;
    double* re = shared ? apart.get() : out;
    const double radians = std::acos(-1.0) / 180.0;
    for (std::int64_t k = 0; k < r; ++k) {
        const double a = c.data[k];
        const double b = c.data[r + k];
        re[k] = cos_sin ? a : a * std::cos(b * radians);
        im[static_cast<std::size_t>(k)] = cos_sin ? b : a * std::sin(b * radians);
    }
    // The conjugate half; for the last row the mirror is the row itself.
    for (std::int64_t k = 1; k < r; ++k) {
        re[n - k] = re[k];
        im[static_cast<std::size_t>(n - k)] = -im[static_cast<std::size_t>(k)];
    }
    re[r - 1] *= 2.0;
    if (transform(call.fn, re, im.get(), length, -1) != 0) return 1;
    for (std::int64_t j = 0; j < n; ++j) out[j] = re[j] / 2.0;
    return 0;
}

int convolve_directly(const std::vector<double>& x, const std::vector<double>& b, double* out) {
    const auto n = static_cast<std::int64_t>(x.size());
    const auto m = static_cast<std::int64_t>(b.size());
    for (std::int64_t k = 1; k <= n; ++k) {
        double sum = 0.0;
        for (std::int64_t j2 = 1; j2 <= m; ++j2) {
            const std::int64_t index = k + m / 2 + j2 - m;
            if (index >= 1 && index <= n)
                sum += x[static_cast<std::size_t>(index - 1)] * b[static_cast<std::size_t>(m - j2)];
        }
        out[k - 1] = sum;
    }
    return 0;
}

// The kernel's elements divided by its sum, unless it sums to 1 within 1e-5 or to exactly 0
// (a difference kernel is meant as given: there is nothing to divide by).
void normalised_kernel(const double* b, std::int64_t m, double* to) {
    double sum = 0.0;
    for (std::int64_t j = 0; j < m; ++j) sum += b[j];
    const bool divide = std::fabs(sum - 1.0) >= 1.0e-5 && sum != 0.0;
    for (std::int64_t j = 0; j < m; ++j) to[j] = divide ? b[j] / sum : b[j];
}

// Both arguments transformed, their spectra multiplied (mode 1) or divided (mode -1), and
// transformed back. The data's real parts are worked on in the result array itself unless it
// shares memory with an argument.
int convolve_by_transforms(const FunctionCall& call, const OperandView& xv, const OperandView& bv, int mode,
                           double* out) {
    const std::int64_t n = xv.count();
    int length = 0;
    if (routine_length(call, n, length) != 0) return 1;
    const bool shared = overlaps(out, n, xv.data, n) || overlaps(out, n, bv.data, n);
    ScratchReals xi, b, bi, apart;
    if (make_scratch({&xi, &b, &bi}, n) != 0 || (shared && make_scratch({&apart}, n) != 0)) return 1;
    double* x = shared ? apart.get() : out;
    normalised_kernel(bv.data, n, b.get());
    std::fill(bi.get(), bi.get() + n, 0.0);
    if (transform_real(call.fn, xv.data, length, x, xi.get()) != 0 ||
        transform(call.fn, b.get(), bi.get(), length, +1) != 0)
        return 1;
    const double count = static_cast<double>(n);
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        const double xr = x[k];
        if (mode == 1) {
            x[k] = xr * b[k] - xi[k] * bi[k];
            xi[k] = b[k] * xi[k] + bi[k] * xr;
            continue;
        }
        const double d = b[k] * b[k] + bi[k] * bi[k];
        x[k] = xr * b[k] + xi[k] * bi[k];
        xi[k] = xi[k] * b[k] - bi[k] * xr;
        if (d != 0.0) {
            x[k] /= d;
            xi[k] /= d;
        }
    }
    if (mode == 1) {
        if (transform(call.fn, x, xi.get(), length, -1) != 0) return 1;
        for (std::int64_t k = 0; k < n; ++k) out[k] = x[k] / count;
        return 0;
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        x[k] /= count;
        xi[k] /= count;
    }
    if (transform(call.fn, x, xi.get(), length, -1) != 0) return 1;
    if (x != out) std::copy(x, x + n, out);
    return 0;
}

int run_convol(const FunctionCall& call, int w) {
    OperandView xv, bv, mv;
    if (argument_view(call, 1, xv) != 0 || argument_view(call, 2, bv) != 0 || argument_view(call, 3, mv) != 0) return 1;
    if (xv.nd == 0 || bv.nd == 0) return engine_fail("the RPN code is invalid: CONVOL arguments");
    const std::int64_t n = xv.count();
    const std::int64_t m = bv.count();
    const int mode = truncated_scalar(mv);
    if (mode != 0) {
        if (mode != 1 && mode != -1) return engine_fail("third argument must be 0, 1, or -1");
        if (m % 2 != 0) return engine_fail("blurring function contains an odd number of points");
        if (m != n) return engine_fail("blurring function length must = input data length");
    } else if (m % 2 == 0) {
        return engine_fail("blurring function contains an even number of points");
    }
    double* out = result_array(w, n);
    if (out == nullptr) return n == 0 ? 0 : 1;
    if (mode != 0) return convolve_by_transforms(call, xv, bv, mode, out);
    std::vector<double> x(xv.data, xv.data + n), b(static_cast<std::size_t>(m));
    normalised_kernel(bv.data, m, b.data());
    return convolve_directly(x, b, out);
}

}  // namespace

int size_fourier(const FunctionCall& call, EngineItem& item) {
    OperandView first;
    if (argument_view(call, 1, first) != 0) return 1;
    switch (call.fn) {
        case FN_FFT: {
            const std::int64_t n = first.ext[1];
            if (n % 2 != 0)
                return size_refused(item, 2,
                                    "first argument of FFT function must be a vector with an even number of elements");
            if (n <= 2)
                return size_refused(item, 2, "first argument of FFT function must be a vector with more than 2 elements");
            set_item_shape(item, {0, n / 2 + 1, 2, 0}, 2);
            return 0;
        }
        case FN_IFFT: {
            if (first.nd != 2 || first.ext[2] != 2)
                return size_refused(item, 1, "first argument of IFFT function must be a matrix with 2 columns");
            if (first.ext[1] <= 2)
                return size_refused(item, 1, "first argument of IFFT function must be a matrix with more than 2 rows");
            set_item_shape(item, {0, 2 * first.ext[1] - 2, 0, 0}, 1);
            return 0;
        }
        default: set_item_shape(item, {0, first.nd == 0 ? 1 : first.count(), 0, 0}, 1); return 0;
    }
}

int run_fourier(const FunctionCall& call, int w, EngineItem& item) {
    (void)item;
    switch (call.fn) {
        case FN_FFT: return run_fft(call, w);
        case FN_IFFT: return run_ifft(call, w);
        default: return run_convol(call, w);
    }
}
