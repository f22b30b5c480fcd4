// RESTORE\HBOOK: an HBOOK histogram file into variables, through our read-only HBOOK layer
// (platform/hbook). The file is opened, its directory chosen and read, the variables staged
// from what was read, and the file released again before anything is made; the variables are
// then committed together, so a failure makes nothing.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foreign/foreign_readers.h"
#include "foreign/foreign_variables.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "platform/hbook/hbook.h"
#include "platform/int_conv.h"
#include "platform/recio.h"
#include "store/names.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "RESTORE\\HBOOK";
constexpr std::string_view rwn_routine = "RESTORE\\HBOOK\\RWN";
constexpr std::string_view dir_routine = "RESTORE\\HBOOK\\DIR";
constexpr std::string_view alloc_message = "creating dynamic array space";
constexpr int pawc_words = 7500000;
constexpr int max_columns = 200;
constexpr std::size_t max_title = 80;

// Releases the HBOOK file on every way out: the layer's file, then the unit.
class OpenHbook {
public:
    explicit OpenHbook(int unit) : unit_(unit) {}
    OpenHbook(const OpenHbook&) = delete;
    OpenHbook& operator=(const OpenHbook&) = delete;
    ~OpenHbook() { release(); }
    void release() {
        hbook::hrend();
        recio::close_unit(unit_);
    }

private:
    int unit_;
};

int fail(std::string_view name, const std::string& text) {
    error_message(name, text);
    return 1;
}

// Writes the layer's warnings after the first shown of them, which then counts them all; the
// one a failure's message tells (folded) is left out.
void show_warnings(std::size_t& shown, std::optional<std::size_t> folded = std::nullopt) {
    const std::vector<std::string>& warnings = hbook::warnings();
    for (; shown < warnings.size(); ++shown)
        if (shown != folded) warning_message(routine, warnings[shown]);
}

// The message of a file whose directories do not hold together, with the layer's reason.
int unreadable(const std::string& file) { return fail(routine, "error reading file: " + file + ": " + hbook::failure()); }

// Stages the numeric variable name (kind 0 scalar, 1 vector, 2 matrix of rows by columns)
// from 4-byte integers or 4-byte reals, each converted exactly.
template <class T>
void put_hbook_variable(StagedVariables& staged, std::string name, int kind, double value, std::span<const T> source,
                        std::int32_t rows, std::int32_t columns) {
    if (kind == 0) {
        staged.scalar(std::move(name), value);
        return;
    }
    std::vector<double> values(source.begin(), source.end());
    if (kind == 1) staged.vector(std::move(name), std::move(values));
    else staged.matrix(std::move(name), std::move(values), rows, columns);
}

template <class T>
void put_hbook_vector(StagedVariables& staged, std::string name, const std::vector<T>& source) {
    put_hbook_variable(staged, std::move(name), 1, 0.0, std::span<const T>(source), saturated_narrow<std::int32_t>(source.size()), 0);
}

// A title cut to at most 80 characters, then after its last character that is neither a
// blank nor a NUL; at least one character.
std::string stored_title(const std::string& title) {
    return trimmed_or_blank(std::string_view(title).substr(0, std::min(title.size(), max_title)));
}

// The titles of one dimension end to end, with each one's start and length.
struct Titles {
    std::string text;
    std::vector<std::int32_t> start, length;
    void add(const std::string& title) {
        const std::string t = stored_title(title);
        start.push_back(saturated_narrow<std::int32_t>(text.size() + 1));
        length.push_back(saturated_narrow<std::int32_t>(t.size()));
        text += t;
    }
};

// ---- histograms --------------------------------------------------------------------------

struct OneD {
    std::vector<std::int32_t> id, nbins, noent, start;
    std::vector<float> mean, std, equiv, xlo, xinc, lo, hi;
    Titles titles;
};

struct TwoD {
    std::vector<std::int32_t> id, nx, noent, ny, start;
    std::vector<float> xlo, xinc, ylo, yinc, outside;
    Titles titles;
};

// The eight contents outside a 2-D histogram's range, as the rows of OUTSID take them.
void add_outside(int id, int nx, int ny, std::vector<float>& out) {
    float right = 0, top = 0, left = 0, bottom = 0;
    for (int j = 1; j <= ny; ++j) right += hbook::hij(id, nx + 1, j);
    for (int i = 1; i <= nx; ++i) top += hbook::hij(id, i, ny + 1);
    for (int j = 1; j <= ny; ++j) left += hbook::hij(id, 0, j);
    for (int i = 1; i <= nx; ++i) bottom += hbook::hij(id, i, 0);
    const float cells[] = {right, hbook::hij(id, nx + 1, ny + 1), top, hbook::hij(id, 0, ny + 1),
                           left,  hbook::hij(id, 0, 0),           bottom, hbook::hij(id, nx + 1, 0)};
    out.insert(out.end(), std::begin(cells), std::end(cells));
}

// The bins of every histogram (contents, or with errors their errors) end to end in DATA's
// order, straight into a temporary pool array of 8-byte reals that the variable then takes
// over: 0 with its address, or 1 after the message.
int unpack_all(const std::vector<std::pair<int, std::int64_t>>& bins, std::int64_t total, bool errors,
               std::string_view file, std::int32_t& address) {
    if (get_temp_space(address, total, 8) != 0) return fail(routine, std::string(alloc_message));
    double* out = r8_ptr(address);
    for (const auto& [id, count] : bins) {
        const std::span<double> into(out, static_cast<std::size_t>(count));
        if ((errors ? hbook::hunpke(id, into) : hbook::hunpak(id, into)) != 0)
            return fail(routine, "error reading file: " + std::string(file));
        out += count;
    }
    return 0;
}

int stage_histograms(StagedVariables& s, std::string_view file) {
    int n1 = 0;
    int n2 = 0;
    hbook::hid12(n1, n2);
    if (n1 <= 0) warning_message(routine, "There are no histograms in " + std::string(file));
    if (n2 <= 0 && n1 == 0) warning_message(routine, "There are also no 2d histograms in " + std::string(file));
    std::int64_t total = 0;
    std::vector<std::pair<int, std::int64_t>> bins;  // identifier and bin count, DATA's order
    OneD a;
    for (const int id : hbook::hid1()) {
        hbook::Axes axes;
        if (hbook::hgive(id, axes) != 0 || axes.nx < 1) return fail(routine, "error reading file: " + std::string(file));
        a.id.push_back(id);
        a.nbins.push_back(axes.nx);
        a.noent.push_back(hbook::hnoent(id));
        a.mean.push_back(hbook::hstati(id, 1));
        a.std.push_back(hbook::hstati(id, 2));
        a.equiv.push_back(hbook::hstati(id, 3));
        a.xlo.push_back(axes.xmin);
        a.xinc.push_back((axes.xmax - axes.xmin) / static_cast<float>(axes.nx));
        a.lo.push_back(hbook::hi(id, 0));
        a.hi.push_back(hbook::hi(id, axes.nx + 1));
        a.start.push_back(saturated_narrow<std::int32_t>(total + 1));
        total += axes.nx;
        bins.emplace_back(id, axes.nx);
        a.titles.add(axes.title);
    }
    TwoD b;
    for (const int id : hbook::hid2()) {
        hbook::Axes axes;
        if (hbook::hgive(id, axes) != 0 || axes.nx < 1 || axes.ny < 1)
            return fail(routine, "error reading file: " + std::string(file));
        b.id.push_back(id);
        b.nx.push_back(axes.nx);
        b.noent.push_back(hbook::hnoent(id));
        b.ny.push_back(axes.ny);
        b.xlo.push_back(axes.xmin);
        b.xinc.push_back((axes.xmax - axes.xmin) / static_cast<float>(axes.nx));
        b.ylo.push_back(axes.ymin);
        b.yinc.push_back((axes.ymax - axes.ymin) / static_cast<float>(axes.ny));
        add_outside(id, axes.nx, axes.ny, b.outside);
        b.start.push_back(saturated_narrow<std::int32_t>(total + 1));
        const std::int64_t cells = std::int64_t{axes.nx} * axes.ny;
        total += cells;
        bins.emplace_back(id, cells);
        b.titles.add(axes.title);
    }
    // The layer holds every bin it counts, each from at least one bit of the file (packed
    // channels), so DATA is bounded by what the file gave.
    std::int32_t data = 0;
    std::int32_t errors = 0;
    if (total > 0 && (unpack_all(bins, total, false, file, data) != 0 || unpack_all(bins, total, true, file, errors) != 0))
        return 1;

    const std::span<const float> none;
    put_hbook_variable(s, "NHIST", 0, static_cast<double>(a.id.size()), none, 0, 0);
    if (!a.id.empty()) {
        put_hbook_vector(s, "ID1", a.id);
        put_hbook_vector(s, "NBINS", a.nbins);
        put_hbook_vector(s, "NOENT", a.noent);
        put_hbook_vector(s, "HMEAN", a.mean);
        put_hbook_vector(s, "HSTD", a.std);
        put_hbook_vector(s, "HEQUIV", a.equiv);
        put_hbook_vector(s, "HSTART", a.start);
        put_hbook_vector(s, "HXLO", a.xlo);
        put_hbook_vector(s, "HXINC", a.xinc);
        put_hbook_vector(s, "HLO", a.lo);
        put_hbook_vector(s, "HHI", a.hi);
        put_hbook_vector(s, "STRTHT", a.titles.start);
        put_hbook_vector(s, "LENHT", a.titles.length);
        s.text("HTITLE", a.titles.text);
    }
    put_hbook_variable(s, "NSCAT", 0, static_cast<double>(b.id.size()), none, 0, 0);
    if (!b.id.empty()) {
        put_hbook_vector(s, "ID2", b.id);
        put_hbook_vector(s, "NSBINX", b.nx);
        put_hbook_vector(s, "SNOENT", b.noent);
        put_hbook_vector(s, "NSBINY", b.ny);
        put_hbook_vector(s, "ISCAT", b.start);
        put_hbook_vector(s, "SXLO", b.xlo);
        put_hbook_vector(s, "SXINC", b.xinc);
        put_hbook_vector(s, "SYLO", b.ylo);
        put_hbook_vector(s, "SYINC", b.yinc);
        put_hbook_variable(s, "OUTSID", 2, 0.0, std::span<const float>(b.outside), 8,
                           saturated_narrow<std::int32_t>(b.id.size()));
        put_hbook_vector(s, "STRTST", b.titles.start);
        put_hbook_vector(s, "LENST", b.titles.length);
        s.text("STITLE", b.titles.text);
    }
    if (total > 0) {
        s.pool_vector("DATA", data, saturated_narrow<std::int32_t>(total));
        s.pool_vector("HERROR", errors, saturated_narrow<std::int32_t>(total));
    }
    return 0;
}

// ---- row-wise ntuples --------------------------------------------------------------------

// A tag without trailing blanks and NULs.
std::string trimmed_tag(std::string tag) {
    while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\0')) tag.pop_back();
    return tag;
}

// Whether name (upper case) is one a new variable can take and every command can reach.
bool valid_name(const std::string& name) { return name.size() <= 32 && new_name_error(name) == 0; }

// The ntuple asked for: an object of that identifier skipped as damaged is said in the
// message that it is not found, in place of a warning of its own.
int stage_ntuple(StagedVariables& s, std::string_view file, bool vectors, int id, std::size_t& shown) {
    std::vector<std::string> tags;
    const int nvar = hbook::hgiven(id, max_columns, tags);
    const auto folded = nvar <= 0 ? hbook::skip_warning(id) : std::nullopt;
    show_warnings(shown, folded);
    if (nvar <= 0)
        return fail(rwn_routine, "RWN identifier " + integer_to_char(id) + " not found in " + std::string(file) +
                                     (folded ? ": " + hbook::warnings()[*folded] : std::string()));
    char type = ' ';
    int nx = 0;
    int nev = 0;
    const int ier = hbook::hlattr(id, type, nx, nev);
    show_warnings(shown);  // of buffers skipped as the rows are read
    if (ier == -1) return fail(rwn_routine, "HLATTR error return, IER = " + integer_to_char(ier));
    if (type != 'N') return fail(rwn_routine, std::string("HLATTR returns CHTYPE = ") + type);
    if (nx != nvar) return fail(rwn_routine, "# of columns returned by HLATTR not equal to NVAR");
    if (nev <= 0) return fail(rwn_routine, "there are no events");
    if (hbook::hgnpar(id) != 0) return fail(routine, "error reading file: " + std::string(file));
    // The values go straight into the pool arrays the variables will be: one a column, or one
    // matrix stored column after column. The layer holds every event it counts.
    const auto columns = static_cast<std::size_t>(nvar);
    const auto events = static_cast<std::size_t>(nev);
    std::vector<std::int32_t> arrays(vectors ? columns : 1);
    for (std::int32_t& a : arrays)
        if (get_temp_space(a, static_cast<std::int64_t>(vectors ? events : columns * events), 8) != 0)
            return fail(rwn_routine, std::string(alloc_message));
    std::vector<float> row(columns);
    for (int i = 1; i <= nev; ++i) {
        if (hbook::hgnf(id, i, row) != 0)
            return fail(rwn_routine, "error return from HGNF, event # " + integer_to_char(i));
        const auto r = static_cast<std::size_t>(i - 1);
        for (std::size_t j = 0; j < columns; ++j) {
            if (vectors) r8_ptr(arrays[j])[r] = row[j];
            else r8_ptr(arrays[0])[j * events + r] = row[j];
        }
    }
    std::vector<std::string> names;
    if (vectors)
        for (std::size_t j = 0; j < tags.size(); ++j) {
            std::string name = trimmed_tag(tags[j]);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            if (!valid_name(name))
                return fail(rwn_routine, "column " + integer_to_char(saturated_narrow<int>(j + 1)) +
                                             " tag is not a valid variable name");
            names.push_back(std::move(name));
        }
    if (!vectors) {
        const std::string digits = integer_to_char(id);
        s.pool_matrix("NTUPLE" + digits, arrays[0], nev, nvar);
        std::vector<std::string> texts;
        for (const std::string& tag : tags) texts.push_back(trimmed_or_blank(tag));
        s.text_array("NTAGS" + digits, std::move(texts));
        return 0;
    }
    for (std::size_t j = 0; j < columns; ++j) s.pool_vector(std::move(names[j]), arrays[j], nev);
    return 0;
}

// Opens the file, makes the directory current, then lists it or reads it whole. 0, or 1
// after the message; the file is released by the caller's guard.
int open_and_read(int unit, std::string_view file_name, bool directory_flag, std::string_view directory, bool list,
                  bool& listed) {
    const std::string file(file_name);
    int lrecl = 0;
    const int probed = hbook::rzopen(unit, file, lrecl);
    hbook::rzclos(unit);
    if (probed != 0) return fail(routine, "RZOPEN error while opening file: " + file);
    const int opened = hbook::hropen(unit, file, lrecl);
    if (opened == 1) return fail(routine, "error opening file: " + file);
    if (opened != 0) return unreadable(file);
    if (directory_flag) {
        const std::string path = "//TOP" + std::string(directory);
        rite("restoring directory: " + path);
        // A name without its leading slash makes a path no directory has ("//TOPSUB"): HBOOK
        // then stays in //TOP, which is read, never an earlier file's counts left standing.
        const int changed = hbook::hcdir(path);
        if (changed == 1 && !directory.starts_with('/'))
            warning_message(dir_routine, "unknown directory: " + path + "; //TOP read");
        else if (changed == 1) return fail(dir_routine, "unknown directory: " + path);
        else if (changed != 0) return unreadable(file);
    }
    if (list) {
        listed = true;
        const int status = hbook::hldir([](const std::string& line) { (void)recio::write_record(recio::kStdout, line); });
        return status == 0 ? 0 : unreadable(file);
    }
    if (hbook::hrin() != 0) return unreadable(file);
    return 0;
}

}  // namespace

int restore_hbook(int unit, std::string_view file_name, bool directory_flag, std::string_view directory, bool list,
                  bool row_wise, bool column_wise, bool vectors, int ntuple_id) {
    hbook::hlimit(pawc_words);
    const std::string file(file_name);
    StagedVariables staged;
    {
        // The file stays open while the variables are staged: an ntuple's buffers are read
        // when its rows are asked for.
        OpenHbook open(unit);
        bool listed = false;
        if (open_and_read(unit, file_name, directory_flag, directory, list, listed) != 0) return 1;
        if (listed) return 0;
        std::size_t shown = 0;
        if (!row_wise || column_wise) show_warnings(shown);  // an ntuple's are shown once it is looked for
        if (column_wise) return fail("RESTORE\\HBOOK\\CWN", "CWN type ntuples not supported yet");
        if (row_wise ? stage_ntuple(staged, file, vectors, ntuple_id, shown) : stage_histograms(staged, file)) return 1;
    }
    hbook::hlimit(pawc_words);  // the layer's copy of what was read goes before the variables are made
    if (row_wise) return staged.commit(std::string(rwn_routine) + " " + file, rwn_routine, alloc_message);
    return staged.commit(std::string(routine) + " " + file, routine, alloc_message);
}
