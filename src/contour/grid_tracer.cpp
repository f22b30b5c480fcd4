// The grid contour tracer (see grid_tracer.h). A line keeps the higher values on its right
// seen in the direction of increasing indices; each cell it enters is cut into four
// triangles around its centre, whose value is the mean of the corners, and the line is
// straight in each triangle. Open lines start where the values rise through the level as
// the boundary is walked counter-clockwise (or, beside a hole, where a line enters the
// valid cells); closed lines start on a horizontal edge with the low corner on the left
// that no line has crossed yet, which one bit per grid point records.
#include "contour/grid_tracer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "contour/contour_state.h"
#include "core/attributes.h"
#include "core/device_ranges.h"
#include "core/number_labels.h"
#include "platform/interrupt.h"
#include "core/world_coords.h"
#include "graph/polyline.h"
#include "interp/degree_trig.h"
#include "interp/messages.h"
#include "interp/settings.h"
#include "platform/int_conv.h"
#include "platform/plain_path.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

struct Corner {
    int i = 0;  // column
    int j = 0;  // row
};

// Frees the bit array of one level on every return.
class BitArray {
public:
    BitArray() = default;
    BitArray(const BitArray&) = delete;
    BitArray& operator=(const BitArray&) = delete;
    ~BitArray() {
        if (address_ != 0) delete_one_temp_array(address_);
    }
    [[nodiscard]] int take(std::int64_t words) {
        if (get_temp_space(address_, words, 4) != 0) {
            address_ = 0;
            return 1;
        }
        words_ = words;
        std::memset(i4_ptr(address_), 0, static_cast<std::size_t>(words) * 4);
        return 0;
    }
    std::uint32_t* words() const { return reinterpret_cast<std::uint32_t*>(i4_ptr(address_)); }
    std::int64_t count() const { return words_; }

private:
    std::int32_t address_ = 0;
    std::int64_t words_ = 0;
};

bool interrupted() { return ctrlc.ctrlc_called != 0; }

bool box_holds(const ContourLabelBox& b, float x, float y) { return b.x0 < x && x < b.x1 && b.y0 < y && y < b.y1; }

// True when the straight stroke from a to e passes through the inside of the box: the part of
// the stroke between the box's edges in x and in y (Liang-Barsky) is not empty.
bool stroke_meets(const ContourLabelBox& b, float ax, float ay, float ex, float ey) {
    double t0 = 0.0;
    double t1 = 1.0;
    const auto clip = [&](double from, double step, double lo, double hi) {
        if (step == 0.0) return lo < from && from < hi;
        double u = (lo - from) / step;
        double v = (hi - from) / step;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        return t0 < t1;
    };
    return clip(ax, double{ex} - ax, b.x0, b.x1) && clip(ay, double{ey} - ay, b.y0, b.y1);
}

// True when the box lies farther than margin outside the page rectangle (plot units).
bool far_off_page(const ContourLabelBox& b, float margin) {
    const HardcopyRange& h = hardcopyrange;
    if (h.iorienth == 0) return false;  // no page set up: nothing is known to be off it
    return b.x1 < h.xminhp - margin || b.x0 > h.xmaxhp + margin || b.y1 < h.yminhp - margin ||
           b.y0 > h.ymaxhp + margin;
}

// For the values v[0..n-1]: bit k % 64 of word k / 64 of high set when v[k] > level, of low
// when level >= v[k] (neither for a value that is not a number).
void level_bits(const double* v, int n, double level, std::uint64_t* high, std::uint64_t* low) {
    for (int w = 0; 64 * w < n; ++w) {
        const int count = std::min(64, n - 64 * w);
        const double* part = v + 64 * w;
        std::uint64_t h = 0;
        std::uint64_t l = 0;
        int b = 0;
#if defined(__SSE2__)
        // Two values a step; both comparisons are the ordered ones, false beside a NaN.
        const __m128d at = _mm_set1_pd(level);
        for (; b + 2 <= count; b += 2) {
            const __m128d pair = _mm_loadu_pd(part + b);
            h |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmpgt_pd(pair, at))) << b;
            l |= static_cast<std::uint64_t>(_mm_movemask_pd(_mm_cmpge_pd(at, pair))) << b;
        }
#endif
        for (; b < count; ++b) {
            h |= std::uint64_t{part[b] > level} << b;
            l |= std::uint64_t{level >= part[b]} << b;
        }
        high[w] = h;
        low[w] = l;
    }
}

class Tracer {
public:
    Tracer(const ContourGrid& g, double level, std::uint32_t* bits, std::int64_t nwords)
        : g_(g), level_(level), bits_(bits), nwords_(nwords) {}

    void set_labels(float cntsepw, float labsiz, float labsizw, float xval, float xsep) {
        labsizw_ = labsizw;
        cntsepw_ = cntsepw;
        labsiz_ = labsiz;
        xval_ = xval;
        xsep_ = xsep;
    }
    // The search for start edges. 0, or 1 when a point could not be stored.
    int run();
    bool stopped() const { return stopped_; }

private:
    double z(int i, int j) const { return g_.z[(j - 1) + g_.idimx * (i - 1)]; }
    double z(Corner c) const { return z(c.i, c.j); }
    bool high(Corner c) const { return z(c) > level_; }
    bool inside(Corner c) const { return c.i >= 1 && c.i <= g_.nx && c.j >= 1 && c.j <= g_.ny; }
    // The cell whose lower left corner is (i, j): inside the grid, and without a hole.
    bool cell_valid(int i, int j) const;
    // The corner the line reaches next from the edge r-s: s turned 90 degrees
    // counter-clockwise about itself from r.
    static Corner next_corner(Corner r, Corner s) { return {s.i - (r.j - s.j), s.j + (r.i - s.i)}; }
    // True when a line starting on r-s enters a valid cell.
    bool enters_valid(Corner r, Corner s) const;
    bool crossing(Corner r, Corner s) const { return z(r) > level_ && level_ >= z(s); }
    int start(Corner r, Corner s) {
        if (g_.holes && !enters_valid(r, s)) return 0;
        return toura(r, s);
    }
    int ison(int i, int j, int mode);
    int hole_starts();
    // The interior start edges, row by row and in each row column by column.
    int interior_starts();
    int interior_starts_plain();
    int interior_starts_banded();
    int start_interior(int i, int j);
    int toura(Corner r, Corner s);
    int tourb1(double xa, double ya, double za, double xb, double yb, double zb);
    int draw_point(float px, float py);
    int draw_unlabelled_ring();
    int corner_point(Corner a, Corner b) { return tourb1(g_.x[a.i - 1], g_.y[a.j - 1], z(a), g_.x[b.i - 1], g_.y[b.j - 1], z(b)); }
    void cartesian(double xv, double yv, float& px, float& py) const;
    // Label gap handling of one point (plot units p); false when the point is skipped.
    bool label_gap(float px, float py);
    bool label_clash(float gx, float gy) const;
    void pen(float x, float y, int code) {
        PolygonBuffer none;
        (void)orvanda_vexel_r(x, y, code, none, false);
    }

    const ContourGrid& g_;
    double level_;
    std::uint32_t* bits_;
    std::int64_t nwords_;
    float cntsepw_ = 0.0f;
    float labsiz_ = 0.0f;
    float labsizw_ = 0.0f;
    float xval_ = 0.0f;
    float xsep_ = 0.0f;
    int icnv_ = 1;
    int ipen_ = 3;
    bool numin_ = false;     // inside a label gap
    bool labelled_ = false;  // the line has a label
    float fx_ = 0.0f, fy_ = 0.0f;  // first point of the line, plot units
    float gx_ = 0.0f, gy_ = 0.0f;  // start of the last gap, plot units
    // Points skipped inside the first gap of a line, drawn after all when a closed line ends
    // before its first label fits.
    struct GapPoint {
        float x, y;    // data units
        float px, py;  // plot units
    };
    std::vector<GapPoint> first_gap_;
    bool stopped_ = false;
};

bool Tracer::cell_valid(int i, int j) const {
    if (i < 1 || j < 1 || i >= g_.nx || j >= g_.ny) return false;
    if (!g_.holes) return true;
    return std::isfinite(z(i, j)) && std::isfinite(z(i + 1, j)) && std::isfinite(z(i, j + 1)) &&
           std::isfinite(z(i + 1, j + 1));
}

bool Tracer::enters_valid(Corner r, Corner s) const {
    const Corner n = next_corner(r, s);
    if (!inside(n)) return false;
    return cell_valid(std::min({r.i, s.i, n.i}), std::min({r.j, s.j, n.j}));
}

int Tracer::ison(int i, int j, int mode) {
    const std::int64_t p = std::int64_t{j - 1} * g_.nx + i;
    const std::int64_t word = std::min(p / 32, nwords_ - 1);
    const std::uint32_t bit = std::uint32_t{1} << (p % 32);
    if ((bits_[word] & bit) != 0) return 1;
    if (mode == 1) bits_[word] |= bit;
    return 0;
}

void Tracer::cartesian(double xv, double yv, float& px, float& py) const {
    if (!g_.polar) {
        px = static_cast<float>(xv);
        py = static_cast<float>(yv);
        return;
    }
    const auto c = static_cast<float>(cosd(yv));
    const auto s = static_cast<float>(sind(yv));
    px = static_cast<float>(xv * static_cast<double>(c));
    py = static_cast<float>(xv * static_cast<double>(s));
}

// A label whose gap starts at (gx, gy) lies inside gx - w .. gx + w and gy +- (w + h) / 2:
// true when that could overlap a label already written or a line drawn whole without one.
bool Tracer::label_clash(float gx, float gy) const {
    const float w = xsep_;
    const float hy = (w + labsizw_) / 2;
    const auto covers = [&](const ContourLabelBox& b) { return gx - w < b.x1 && b.x0 < gx + w && gy - hy < b.y1 && b.y0 < gy + hy; };
    return std::any_of(contour_labels.boxes.begin(), contour_labels.boxes.end(), covers) ||
           std::any_of(contour_labels.rings.begin(), contour_labels.rings.end(), covers);
}

bool Tracer::label_gap(float px, float py) {
    if (ipen_ == 3) {
        fx_ = gx_ = px;
        fy_ = gy_ = py;
        numin_ = !label_clash(px, py);
        labelled_ = false;
        first_gap_.clear();
        return true;
    }
    const float dx = px - gx_;
    const float dy = py - gy_;
    if (!numin_) {
        // A line whose first label would have covered another one takes the first free
        // place along it instead.
        const bool near_gap = labelled_ && std::fabs(dx) < cntsepw_ && std::fabs(dy) < cntsepw_;
        const bool near_first = labelled_ && std::fabs(px - fx_) < cntsepw_ && std::fabs(py - fy_) < cntsepw_;
        if (!near_gap && !near_first && !label_clash(px, py)) {
            gx_ = px;
            gy_ = py;
            numin_ = true;
        }
        return true;
    }
    const float w = xsep_;
    float ex = 0.0f;
    float ey = 0.0f;
    if (std::fabs(dy) >= w) {
        if (dy == 0.0f) return false;
        ex = gx_ + w * dx / std::fabs(dy);
        ey = gy_ + std::copysign(w, dy);
    } else if (std::fabs(dx) < w) {
        return false;
    } else {
        ex = gx_ + std::copysign(w, dx);
        ey = gy_ + w * dy / std::fabs(dx);
    }
    float lx = 0.0f;
    float ly = 0.0f;
    const float bx = (gx_ + ex) / 2 - w / 2;
    const float by = (gy_ + ey) / 2;
    const ContourLabelBox box{bx, by - labsizw_ / 2, bx + w, by + labsizw_ / 2};
    // A label far off the page is never seen and cannot hide one that is: it is neither
    // written nor kept, so that lines beyond the axis range do not fill the list.
    if (!far_off_page(box, w)) contour_labels.boxes.push_back(box);
    if (!far_off_page(box, w) && vexel_convert(bx, by, lx, ly, -2) == 0) {
        const ContourNumberWriter write = contour_label_writer.write != nullptr ? contour_label_writer.write : vexel_number;
        write(lx, ly, labsiz_, xval_, 0.0f, -1);
    }
    if (interrupted()) {
        stopped_ = true;
        return false;
    }
    float edx = 0.0f;
    float edy = 0.0f;
    if (vexel_convert(ex, ey, edx, edy, -2) == 0) pen(edx, edy, pen_move);
    if (interrupted()) {
        stopped_ = true;
        return false;
    }
    ipen_ = 2;
    numin_ = false;
    labelled_ = true;
    return true;
}

int Tracer::tourb1(double xa, double ya, double za, double xb, double yb, double zb) {
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    cartesian(xa, ya, ax, ay);
    cartesian(xb, yb, bx, by);
    const auto frac = static_cast<float>((za - level_) / (za - zb));
    float px = ax - frac * (ax - bx);
    float py = ay - frac * (ay - by);
    if (!std::isfinite(px) || !std::isfinite(py)) return 0;
    if (cntsepw_ > 0.0f) {
        float ppx = 0.0f;
        float ppy = 0.0f;
        const bool converted = vexel_convert(px, py, ppx, ppy, icnv_) == 0;
        if (converted) icnv_ = -1;
        if (interrupted()) {
            stopped_ = true;
            return 0;
        }
        if (converted && !label_gap(ppx, ppy)) {
            if (!stopped_ && numin_ && !labelled_) first_gap_.push_back({px, py, ppx, ppy});
            return 0;
        }
    }
    return draw_point(px, py);
}

int Tracer::draw_point(float px, float py) {
    pen(px, py, ipen_);
    if (interrupted()) {
        stopped_ = true;
        return 0;
    }
    if (append_contour_point(px, py) != 0) return 1;
    Tour1b& e = tour1b;
    e.xmin = std::min(e.xmin, px);
    e.xmax = std::max(e.xmax, px);
    e.ymin = std::min(e.ymin, py);
    e.ymax = std::max(e.ymax, py);
    ipen_ = 2;
    return 0;
}

// The ring goes on from its first point; like every line it leaves the labels already
// written clear: a point inside one of their boxes is skipped, and a point that a straight
// stroke would reach only through one is moved to. Its extent is then kept with the label
// boxes, so that no later label is written across it.
int Tracer::draw_unlabelled_ring() {
    if (labelled_ || !numin_) return 0;
    float ax = fx_, ay = fy_;
    bool lifted = false;
    ContourLabelBox extent{fx_, fy_, fx_, fy_};
    for (const GapPoint& g : first_gap_) {
        extent = {std::min(extent.x0, g.px), std::min(extent.y0, g.py), std::max(extent.x1, g.px),
                  std::max(extent.y1, g.py)};
        const bool inside = std::any_of(contour_labels.boxes.begin(), contour_labels.boxes.end(),
                                        [&](const ContourLabelBox& b) { return box_holds(b, g.px, g.py); });
        const bool through = std::any_of(contour_labels.boxes.begin(), contour_labels.boxes.end(),
                                         [&](const ContourLabelBox& b) { return stroke_meets(b, ax, ay, g.px, g.py); });
        ax = g.px;
        ay = g.py;
        if (inside) {
            lifted = true;
            continue;
        }
        if (lifted || through) ipen_ = pen_move;
        lifted = false;
        if (draw_point(g.x, g.y) != 0) return 1;
        if (stopped_) return 0;
    }
    if (!far_off_page(extent, xsep_)) contour_labels.rings.push_back(extent);
    first_gap_.clear();
    return 0;
}

int Tracer::toura(Corner r, Corner s) {
    ipen_ = 3;
    first_gap_.clear();
    // Every cell is entered at most once per direction; the bound only guards the loop.
    const std::int64_t limit = 4 * std::int64_t{g_.nx} * g_.ny + 16;
    for (std::int64_t step = 0; step < limit; ++step) {
        if (corner_point(r, s) != 0) return 1;
        if (stopped_) return 0;
        const Corner n = next_corner(r, s);
        if (!inside(n)) return 0;
        if (r.i == s.i + 1 && ison(r.i, r.j, 1) != 0) return draw_unlabelled_ring();
        const Corner nn{r.i + (n.i - s.i), r.j + (n.j - s.j)};
        if (g_.holes && !cell_valid(std::min(r.i, n.i), std::min(r.j, n.j))) return 0;
        const double cx = (g_.x[r.i - 1] + g_.x[n.i - 1]) / 2;
        const double cy = (g_.y[r.j - 1] + g_.y[n.j - 1]) / 2;
        const double hc = (z(r) + z(s) + z(n) + z(nn)) / 4;
        const auto to_centre = [&](Corner a) { return tourb1(g_.x[a.i - 1], g_.y[a.j - 1], z(a), cx, cy, hc); };
        const auto from_centre = [&](Corner b) { return tourb1(cx, cy, hc, g_.x[b.i - 1], g_.y[b.j - 1], z(b)); };
        const auto failed = [&](int result) { return result != 0 || stopped_; };
        if (hc <= level_) {
            if (failed(to_centre(r))) return stopped_ ? 0 : 1;
            if (!high(nn)) {
                s = nn;
            } else {
                if (failed(to_centre(nn))) return stopped_ ? 0 : 1;
                if (high(n)) {
                    if (failed(to_centre(n))) return stopped_ ? 0 : 1;
                    r = n;
                } else {
                    r = nn;
                    s = n;
                }
            }
        } else {
            if (failed(from_centre(s))) return stopped_ ? 0 : 1;
            if (high(n)) {
                r = n;
            } else {
                if (failed(from_centre(n))) return stopped_ ? 0 : 1;
                if (high(nn)) {
                    s = n;
                    r = nn;
                } else {
                    if (failed(from_centre(nn))) return stopped_ ? 0 : 1;
                    s = nn;
                }
            }
        }
    }
    return 0;
}

// Lines that begin beside a hole: on an edge of a hole cell with both corners finite, where
// the line enters the valid cell across that edge.
int Tracer::hole_starts() {
    for (int j = 1; j < g_.ny; ++j) {
        for (int i = 1; i < g_.nx; ++i) {
            if (cell_valid(i, j)) continue;
            const Corner c[4] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (int e = 0; e < 4; ++e) {
                if (interrupted()) {
                    stopped_ = true;
                    return 0;
                }
                const Corner a = c[e];
                const Corner b = c[(e + 1) % 4];
                if (!std::isfinite(z(a)) || !std::isfinite(z(b))) continue;
                Corner r = a;
                Corner s = b;
                if (crossing(b, a)) {
                    r = b;
                    s = a;
                } else if (!crossing(a, b)) {
                    continue;
                }
                if (!enters_valid(r, s)) continue;  // the line leaves the valid cells here
                if (toura(r, s) != 0) return 1;
                if (stopped_) return 0;
            }
        }
    }
    return 0;
}

int Tracer::run() {
    const int nx = g_.nx;
    const int ny = g_.ny;
    const auto attempt = [&](Corner r, Corner s) -> int {
        if (interrupted()) {
            stopped_ = true;
            return 0;
        }
        if (!crossing(r, s)) return 0;
        return start(r, s);
    };
    const auto done = [&](int result) { return result != 0 || stopped_; };
    for (int i = 2; i <= nx; ++i)
        if (int rc = attempt({i, 1}, {i - 1, 1}); done(rc)) return rc;
    for (int j = 2; j <= ny; ++j)
        if (int rc = attempt({nx, j}, {nx, j - 1}); done(rc)) return rc;
    for (int i = nx - 1; i >= 1; --i)
        if (int rc = attempt({i, ny}, {i + 1, ny}); done(rc)) return rc;
    for (int j = ny - 1; j >= 1; --j)
        if (int rc = attempt({1, j}, {1, j + 1}); done(rc)) return rc;
    if (g_.holes)
        if (int rc = hole_starts(); done(rc)) return rc;
    return interior_starts();
}

// A start edge on the interior row j, high corner (i, j), whose crossing is known: taken when
// no line has crossed it yet.
int Tracer::start_interior(int i, int j) {
    if (ison(i, j, 0) != 0) return 0;
    return start({i, j}, {i - 1, j});
}

int Tracer::interior_starts() {
    if (g_.ny < 3) return 0;
    if (plain_path()) return interior_starts_plain();
    return interior_starts_banded();
}

int Tracer::interior_starts_plain() {
    for (int j = 2; j <= g_.ny - 1; ++j) {
        for (int i = 2; i <= g_.nx; ++i) {
            if (interrupted()) {
                stopped_ = true;
                return 0;
            }
            if (!crossing({i, j}, {i - 1, j})) continue;
            if (int rc = start_interior(i, j); rc != 0 || stopped_) return rc;
        }
    }
    return 0;
}

// The same starts, in the same order, with the matrix read once in storage order. Which
// edges cross the level depends on the values alone; whether a line has crossed one already
// is asked when its turn comes, as in the scan above. A pass down the columns marks, for every
// interior row, the columns whose edge crosses (high corner above the level in column i, low
// corner at or below it in column i - 1, the column read just before), 64 rows a word; then
// each band of 64 rows has its marks spread into one bit row per grid row, and the rows are
// visited in order, each from its lowest marked column up. With more than 64 interior rows
// the column words are kept (at most two bits a cell) until their band's turn; with fewer,
// the pass spreads them at once.
int Tracer::interior_starts_banded() {
    const int nx = g_.nx;
    const int rows = g_.ny - 2;  // interior rows 2 .. ny - 1
    const auto bands = static_cast<std::size_t>((rows + 63) / 64);
    const std::size_t row_words = static_cast<std::size_t>(nx) / 64 + 1;  // bit i for column i
    const auto columns = static_cast<std::size_t>(nx - 1);                 // columns 2 .. nx
    std::vector<std::uint64_t> marks;    // 64 bit rows of the band being visited
    std::vector<std::uint64_t> crossed;  // per column 2 .. nx, one word a band
    std::vector<std::uint64_t> high(bands);
    std::vector<std::uint64_t> low(bands);
    std::vector<std::uint64_t> low_before(bands);
    try {
        marks.assign(row_words * static_cast<std::size_t>(std::min(rows, 64)), 0);
        if (bands > 1) crossed.assign(columns * bands, 0);
    } catch (const std::bad_alloc&) {
        return interior_starts_plain();
    }
    const auto spread = [&](int i, std::uint64_t m) {
        for (; m != 0; m &= m - 1)
            marks[static_cast<std::size_t>(std::countr_zero(m)) * row_words + static_cast<std::size_t>(i) / 64] |=
                std::uint64_t{1} << (i % 64);
    };
    for (int i = 1; i <= nx; ++i) {
        if (interrupted()) {
            stopped_ = true;
            return 0;
        }
        level_bits(g_.z + g_.idimx * (i - 1) + 1, rows, level_, high.data(), low.data());
        if (i > 1 && bands == 1) spread(i, high[0] & low_before[0]);
        if (i > 1 && bands > 1) {
            std::uint64_t* out = crossed.data() + static_cast<std::size_t>(i - 2) * bands;
            for (std::size_t w = 0; w < bands; ++w) out[w] = high[w] & low_before[w];
        }
        std::swap(low, low_before);
    }
    for (std::size_t band = 0; band < bands; ++band) {
        if (bands > 1) {
            for (int i = 2; i <= nx; ++i) spread(i, crossed[static_cast<std::size_t>(i - 2) * bands + band]);
        }
        const int first_row = 2 + 64 * static_cast<int>(band);
        const int band_rows = std::min(64, rows - 64 * static_cast<int>(band));
        for (int k = 0; k < band_rows; ++k) {
            std::uint64_t* row = marks.data() + static_cast<std::size_t>(k) * row_words;
            for (std::size_t w = 0; w < row_words; ++w) {
                for (; row[w] != 0; row[w] &= row[w] - 1) {
                    if (interrupted()) {
                        stopped_ = true;
                        return 0;
                    }
                    // A marked column, 2 .. nx.
                    const auto i = static_cast<int>(64 * w + static_cast<std::size_t>(std::countr_zero(row[w])));
                    if (int rc = start_interior(i, first_row + k); rc != 0 || stopped_) return rc;
                }
            }
        }
    }
    return 0;
}

// The number written in the labels of a level and the width of their gaps.
void label_text(double level, double label, float labsizw, float& xval, float& xsep) {
    const double a = std::fabs(label);
    if (a >= 1.0) {
        const int nd = std::clamp(saturated_int(std::log10(a)), 0, 99) + 1;
        if (nd <= 6) {
            xval = static_cast<float>(label);
            xsep = 1.2f * labsizw * static_cast<float>(label > 0 ? nd : nd + 1);
            return;
        }
    }
    xval = 0.0f;
    xsep = 3.0f * labsizw;
    if (level == 0.0 || !std::isfinite(level)) return;
    auto t = static_cast<float>(std::log10(std::fabs(level)));
    t = t - static_cast<float>(saturated_int(t)) + 2.0f;
    if (t < 2.0f) t += 1.0f;
    xval = static_cast<float>(saturated_int(std::pow(10.0, static_cast<double>(t)) + 0.5));
    if (level < 0) {
        xval = -xval;
        xsep += 1.2f * labsizw;
    }
}

}  // namespace

int cntour(const ContourGrid& grid, double level, double label) {
    if (grid.nx < 2 || grid.ny < 2) return 0;
    const float height = getnam("YUWIND") - getnam("YLWIND");
    const float cntsepw = miscellaneous.cntsep / 100.0f * height;
    const float labsizw = miscellaneous.labsiz / 100.0f * height;
    BitArray bits;
    if (bits.take(std::int64_t{grid.nx} * grid.ny / 32 + 1) != 0) {
        error_message("CONTOUR", "allocating dynamic array space: routine CNTOUR");
        return 1;
    }
    Tracer tracer(grid, level, bits.words(), bits.count());
    float xval = 0.0f;
    float xsep = 0.0f;
    if (cntsepw > 0.0f) label_text(level, label, labsizw, xval, xsep);
    tracer.set_labels(cntsepw, miscellaneous.labsiz, labsizw, xval, xsep);
    return tracer.run();
}
