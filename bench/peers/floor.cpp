// The floor of the whole-process benchmark: the work of each case in plain C++, with the same
// arrays materialised as the interpreter makes them. Built and run by bench/peers.py:
//   floor a   x = 1..10^7, y = sin(x)*exp(-x/10)+x^2, and the sum of y
//   floor b   start and exit
//   floor c   v = 1..10^6 and the sum of v*v
//   floor fit x = (0..99999)/10^4, y a Gaussian peak with a ripple, and the fit of
//             A*exp(-(x-B)^2/(2*C^2)) from 8, 4.5, 2: the damped least-squares loop of FIT
//             (central differences, 2*np + 1 model evaluations a trial, step halving), on one thread
//   floor hist FILE   one record of 8-byte reals (4-byte length words around it) read into
//             a fresh array (huge pages, not zeroed first) and binned into 100 bins on [0, 1)
//   floor grow N   a vector grown one element at a time, v[i] = i for i = 1..N, then every
//             element checked: prints N when all hold their index
//   floor read FILE N   a text file of N rows of 4 numbers read in blocks, each line split on
//             blanks and its numbers converted by from_chars into 4 fresh arrays of N
//   floor write FILE N  x = 1..N, the columns sin(x), cos(x)*1000, exp(-30x/N)/1000 and x*x/7
//             written one row a line, each value in 17 significant digits by to_chars
//   floor lines   the command lines of the lines case on standard input, the same bytes as the
//             program reads: each line read with std::getline, split at "=" and "+", its
//             names looked up in a std::unordered_map, numbers read with strtod; "= NAME"
//             prints the value, EXIT ends
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using Params = std::array<double, 3>;

// An array of n doubles in fresh pages, not written before the data comes: mapped on a 2 MiB
// boundary and given to transparent huge pages, as the interpreter's pool gives its big
// arrays. A std::vector would zero every element first and fault its pages in 4 KiB at a
// time, and on a virtual machine those faults alone can cost several times the work.
struct Fresh {
    double* data = nullptr;
    void* base = nullptr;
    std::size_t bytes = 0;
    explicit Fresh(std::size_t n) {
        constexpr std::size_t huge = std::size_t{2} << 20;
        bytes = n * sizeof(double) + huge;
        base = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) {
            base = nullptr;
            return;
        }
        const auto at = (reinterpret_cast<std::uintptr_t>(base) + huge - 1) / huge * huge;
        data = reinterpret_cast<double*>(at);
        (void)madvise(data, n * sizeof(double), MADV_HUGEPAGE);
    }
    ~Fresh() {
        if (base != nullptr) munmap(base, bytes);
    }
    Fresh(const Fresh&) = delete;
    Fresh& operator=(const Fresh&) = delete;
};

void model(const std::vector<double>& x, const Params& p, std::vector<double>& f) {
    for (std::size_t l = 0; l < x.size(); ++l) {
        const double u = x[l] - p[1];
        f[l] = p[0] * std::exp(-(u * u) / (2 * (p[2] * p[2])));
    }
}

// The 3x3 normal equations by Cholesky; false when singular.
bool solve3(const std::array<double, 9>& c, Params& v) {
    std::array<double, 9> u{};
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            double s = c[i * 3 + j];
            for (int k = 0; k < i; ++k) s -= u[k * 3 + i] * u[k * 3 + j];
            if (i == j) {
                if (s <= 0) return false;
                u[i * 4] = std::sqrt(s);
            } else {
                u[i * 3 + j] = s / u[i * 4];
            }
        }
    for (int i = 0; i < 3; ++i) {
        double s = v[i];
        for (int k = 0; k < i; ++k) s -= u[k * 3 + i] * v[k];
        v[i] = s / u[i * 4];
    }
    for (int i = 2; i >= 0; --i) {
        double s = v[i];
        for (int k = i + 1; k < 3; ++k) s -= u[i * 3 + k] * v[k];
        v[i] = s / u[i * 4];
    }
    return true;
}

void fit() {
    const std::size_t n = 100000;
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i) / 10000;
    for (std::size_t i = 0; i < n; ++i)
        y[i] = 10 * std::exp(-(x[i] - 5) * (x[i] - 5) / (2 * 1.5 * 1.5)) + 0.5 * std::sin(x[i] * 7919);
    constexpr double eps = 1e-5;
    std::vector<double> f(n), lo(n), hi(n), d(3 * n);
    Params p{8.0, 4.5, 2.0}, pp{}, vp{}, v{};
    std::array<double, 9> c{};
    double xxp = 1e35, alpha = 1;
    bool iv = false;
    for (int nt = 1; nt <= 50;) {
        model(x, p, f);
        for (std::size_t j = 0; j < 3; ++j) {
            Params q = p;
            q[j] = p[j] * (1 - eps);
            model(x, q, lo);
            q[j] = p[j] * (1 + eps);
            model(x, q, hi);
            for (std::size_t l = 0; l < n; ++l) d[l * 3 + j] = (hi[l] - lo[l]) / (2 * eps * p[j]);
        }
        double xx = 0;
        c.fill(0);
        v.fill(0);
        for (std::size_t l = 0; l < n; ++l) {
            const double dy = y[l] - f[l];
            xx += dy * dy;
            for (std::size_t j = 0; j < 3; ++j) {
                v[j] += dy * d[l * 3 + j];
                for (std::size_t i = j; i < 3; ++i) c[j * 3 + i] += d[l * 3 + i] * d[l * 3 + j];
            }
        }
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < j; ++i) c[j * 3 + i] = c[i * 3 + j];
        if (xx / xxp >= 1.05) {
            alpha /= 2;
            if (alpha < 1e-4) break;
        } else {
            xxp = xx;
            alpha = 1;
            if (iv) break;
            Params step = v;
            if (!solve3(c, step)) break;
            pp = p;
            vp = step;
            ++nt;
        }
        double tt = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            p[i] = pp[i] + alpha * vp[i];
            tt = std::max(tt, std::fabs(vp[i] / p[i]));
        }
        if (tt < eps && alpha == 1) iv = true;
    }
    Params step = v;
    if (solve3(c, step))
        for (std::size_t i = 0; i < 3; ++i) p[i] += step[i];
    model(x, p, f);
    std::printf("%.8g %.8g %.8g\n", p[0], p[1], p[2]);
}

// N rows of 4 numbers, parted by blanks, into 4 fresh arrays; prints the last value.
int read_rows(const char* name, std::size_t n) {
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return 1;
    std::array<Fresh, 4> columns{Fresh(n), Fresh(n), Fresh(n), Fresh(n)};
    std::vector<char> block(std::size_t{256} << 10);
    std::size_t kept = 0;
    std::size_t row = 0;
    for (;;) {
        const std::size_t got = std::fread(block.data() + kept, 1, block.size() - kept, f);
        const std::size_t filled = kept + got;
        const char* p = block.data();
        const char* end = block.data() + filled;
        for (;;) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (nl == nullptr) break;
            for (int k = 0; k < 4 && row < n; ++k) {
                while (p < nl && *p == ' ') ++p;
                p = std::from_chars(p, nl, columns[static_cast<std::size_t>(k)].data[row]).ptr;
            }
            ++row;
            p = nl + 1;
        }
        kept = static_cast<std::size_t>(end - p);
        std::memmove(block.data(), p, kept);
        if (got == 0) break;
    }
    std::fclose(f);
    if (row != n) return 1;
    std::printf("%.17g\n", columns[3].data[n - 1]);
    return 0;
}

// The 4 columns of N rows, one row a line, each value a blank and 17 significant digits.
int write_rows(const char* name, std::size_t n) {
    std::array<Fresh, 4> columns{Fresh(n), Fresh(n), Fresh(n), Fresh(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i + 1);
        columns[0].data[i] = std::sin(x);
        columns[1].data[i] = std::cos(x) * 1000;
        columns[2].data[i] = std::exp(-x * 30 / static_cast<double>(n)) / 1000;
        columns[3].data[i] = x * x / 7;
    }
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) return 1;
    std::vector<char> block(std::size_t{256} << 10);
    std::size_t used = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (block.size() - used < 200) {
            std::fwrite(block.data(), 1, used, f);
            used = 0;
        }
        char* p = block.data() + used;
        for (const Fresh& c : columns) {
            *p++ = ' ';
            p = std::to_chars(p, block.data() + block.size(), c.data[i], std::chars_format::scientific, 16).ptr;
        }
        *p++ = '\n';
        used = static_cast<std::size_t>(p - block.data());
    }
    std::fwrite(block.data(), 1, used, f);
    return std::fclose(f) == 0 ? 0 : 1;
}

std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void lines() {
    std::ios::sync_with_stdio(false);
    std::unordered_map<std::string, double> vars;
    const auto term = [&](std::string_view t) {
        t = trimmed(t);
        if (!t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) != 0 || t[0] == '.' || t[0] == '-'))
            return std::strtod(std::string(t).c_str(), nullptr);
        return vars[std::string(t)];
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string_view text(line);
        const std::size_t eq = text.find('=');
        if (eq == std::string_view::npos) {
            if (trimmed(text) == "EXIT") break;
            continue;
        }
        const std::string_view target = trimmed(text.substr(0, eq));
        const std::string_view expr = text.substr(eq + 1);
        const std::size_t plus = expr.find('+');
        const double value =
            plus == std::string_view::npos ? term(expr) : term(expr.substr(0, plus)) + term(expr.substr(plus + 1));
        if (target.empty()) std::printf("%.15g\n", value);
        else vars[std::string(target)] = value;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* c = argc > 1 ? argv[1] : "b";
    if (std::strcmp(c, "a") == 0) {
        const std::size_t n = 10000000;
        std::vector<double> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i + 1);
        std::vector<double> y(n);
        for (std::size_t i = 0; i < n; ++i) y[i] = std::sin(x[i]) * std::exp(-x[i] / 10) + x[i] * x[i];
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i) s += y[i];
        std::printf("%.15g\n", s);
    } else if (std::strcmp(c, "c") == 0) {
        const std::size_t n = 1000000;
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i + 1);
        double s = 0.0;
        for (std::size_t i = 0; i < n; ++i) s += v[i] * v[i];
        std::printf("%.15g\n", s);
    } else if (std::strcmp(c, "fit") == 0) {
        fit();
    } else if (std::strcmp(c, "hist") == 0 && argc > 2) {
        std::FILE* f = std::fopen(argv[2], "rb");
        if (f == nullptr) return 1;
        unsigned length = 0;
        if (std::fread(&length, 4, 1, f) != 1) return 1;
        const std::size_t n = length / 8;
        Fresh x(n);
        if (x.data == nullptr || std::fread(x.data, 8, n, f) != n) return 1;
        std::fclose(f);
        // BIN's arithmetic: bin trunc((x - xmin) / width), clamped to the bins, NaN dropped.
        constexpr int nbins = 100;
        const double xmin = 0.0, xmax = 1.0;
        const double width = (xmax - xmin) / nbins;
        const double top = nbins - 1;
        std::vector<double> counts(nbins);
        for (const double* p = x.data; p != x.data + n; ++p) {
            const double q = (*p - xmin) / width;
            if (std::isnan(q)) continue;
            counts[static_cast<std::size_t>(q < 0.0 ? 0.0 : (q > top ? top : q))] += 1;
        }
        std::printf("%.15g\n", counts[0]);
    } else if (std::strcmp(c, "read") == 0 && argc > 3) {
        return read_rows(argv[2], static_cast<std::size_t>(std::atol(argv[3])));
    } else if (std::strcmp(c, "write") == 0 && argc > 3) {
        return write_rows(argv[2], static_cast<std::size_t>(std::atol(argv[3])));
    } else if (std::strcmp(c, "grow") == 0 && argc > 2) {
        const long n = std::atol(argv[2]);
        std::vector<double> v;
        for (long i = 1; i <= n; ++i) v.push_back(static_cast<double>(i));
        double off = 0.0;
        for (std::size_t i = 0; i < v.size(); ++i) off += std::fabs(v[i] - static_cast<double>(i + 1));
        std::printf("%.15g\n", off + static_cast<double>(v.size()));
    } else if (std::strcmp(c, "lines") == 0) {
        lines();
    }
    return 0;
}
