// RESTORE\ZUB: a zub data file, read through the zub bindings, into variables. Everything
// is fetched first; the variables are made only when all their arrays can be had.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foreign/foreign_readers.h"
#include "foreign/foreign_variables.h"
#include "interp/messages.h"
#include "linux/zub_bindings.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

constexpr std::string_view routine = "RESTORE\\ZUB";

// A text as stored: bytes above 127 become blanks, trailing blanks and NULs go, and an
// empty text is one blank.
std::string stored_text(std::string text) {
    for (char& ch : text)
        if (static_cast<unsigned char>(ch) > 127) ch = ' ';
    return trimmed_or_blank(text);
}

double femtoseconds_per_bin(std::int32_t code) {
    if (code < 0) return 0.0;
    if (code <= 15) return 78125.0 * std::ldexp(1.0, code);
    if (code <= 31) return 48828.125 * std::ldexp(1.0, code - 16);
    return code;
}

using ItemGetter = int (*)(const int&, const int&, std::int32_t&);
using TextGetter = int (*)(const int&, const int&, std::string&);

std::vector<double> item_numbers(int handle, std::int32_t n, ItemGetter get) {
    std::vector<double> v;
    for (int k = 1; k <= n; ++k) {
        std::int32_t value = 0;
        (void)get(handle, k, value);
        v.push_back(value);
    }
    return v;
}

std::vector<std::string> item_texts(int handle, std::int32_t n, TextGetter get) {
    std::vector<std::string> v;
    for (int k = 1; k <= n; ++k) {
        std::string text;
        (void)get(handle, k, text);
        v.push_back(stored_text(std::move(text)));
    }
    return v;
}

void run_header(int handle, StagedVariables& s) {
    using RunGetter = int (*)(const int&, std::int32_t&);
    const std::pair<const char*, RunGetter> numbers[] = {
        {"RUNNUMBER", fzub_getrunnumber}, {"RUNDESC", fzub_getrundesc},     {"EXPTNUMBER", fzub_getexptnumber},
        {"ELAPSEDSEC", fzub_getelapsedsec}, {"TIMEBEGIN", fzub_gettimebegin}, {"TIMEEND", fzub_gettimeend}};
    for (const auto& [name, get] : numbers) {
        std::int32_t value = 0;
        (void)get(handle, value);
        s.scalar(name, value);
    }
    using RunText = int (*)(const int&, std::string&);
    const std::pair<const char*, RunText> texts[] = {
        {"ZUBTITLE", fzub_gettitle},   {"LAB", fzub_getlab},         {"AREA", fzub_getarea},
        {"METHOD", fzub_getmethod},    {"APPARATUS", fzub_getapparatus}, {"INSERT", fzub_getinsert},
        {"SAMPLE", fzub_getsample},    {"ORIENT", fzub_getorient},   {"TEMPERATURE", fzub_gettemperature},
        {"FIELD", fzub_getfield},      {"DAS", fzub_getdas},         {"EXPERIMENTER", fzub_getexperimenter}};
    for (const auto& [name, get] : texts) {
        std::string text;
        const int status = get(handle, text);
        const bool optional = std::string_view(name) == "TEMPERATURE" || std::string_view(name) == "FIELD";
        if (!optional || status != 0) s.text(name, stored_text(std::move(text)));
    }
}

void comments(int handle, StagedVariables& s) {
    std::int32_t type = 0, c = 0;
    (void)fzub_getcomments(handle, type, c);
    s.scalar("COMMENTTYPE", type);
    s.scalar("COMMENTNUM", c);
    if (c <= 0) return;
    s.vector("COMMENTPREV", item_numbers(handle, c, fzub_getcommentprev));
    s.vector("COMMENTNEXT", item_numbers(handle, c, fzub_getcommentnext));
    s.vector("COMMENTTIME", item_numbers(handle, c, fzub_getcommenttime));
    s.text_elements("COMMENTAUTHOR", item_texts(handle, c, fzub_getcommentauthor));
    s.text_elements("COMMENTTITLE", item_texts(handle, c, fzub_getcommenttitle));
    s.text_elements("COMMENTBODY", item_texts(handle, c, fzub_getcommentbody));
}

constexpr const char* histogram_vectors[] = {"NUMBINS",      "HISTSTART",    "HISTEND",    "IH",
                                             "HISTTYPE",     "HISTNUMBYTES", "HISTBYTESPERBIN",
                                             "HISTFSPERBIN", "HISTT0_PS",    "HISTT0_BIN", "HISTGOODBIN1",
                                             "HISTGOODBIN2", "HISTBKGD1",    "HISTBKGD2",  "NUMEVENTS"};

std::string histogram_name(int k, const std::string& title) {
    return "histogram " + std::to_string(k) + " \"" + title + "\"";
}

// The bins of histogram k (of n by its header) into column k of the zeroed matrix at ih, as
// far as its data hold them; the rest stay 0, with a warning naming the histogram.
void histogram_bins(int handle, int k, std::int64_t n, const std::string& title, double* column) {
    std::vector<std::int32_t> bins;
    (void)fzub_gethistdata(handle, k, bins);
    // The getter delivers at most the header's count; the column has room for that many only.
    const std::int64_t held = std::min(static_cast<std::int64_t>(bins.size()), n);
    std::copy_n(bins.begin(), held, column);
    if (held < n)
        warning_message(routine, histogram_name(k, title) + ": the data hold " + std::to_string(held) + " of its " +
                                     std::to_string(n) + " bins, the rest are 0");
}

// The message for a histogram whose bins cannot be had: a count of 2^31 or more (read as
// negative), or a column the dynamic array space has no room for.
bool too_many_bins(int k, const std::string& title, double n) {
    const auto count = static_cast<std::uint32_t>(static_cast<std::int32_t>(n));
    error_message(routine, histogram_name(k, title) + ": " + std::to_string(count) + " bins are too many");
    return false;
}

// HISTNUM, the titles, the bin counts and positions from the headers, IH and the per-histogram
// parameters. False after one message when IH cannot be had. A file without histograms, or
// whose histograms hold no bins, has no IH (nor, without histograms, the vectors of the
// histograms): variables of those names that an earlier command left are deleted.
bool histograms(int handle, StagedVariables& s) {
    std::int32_t type = 0, h = 0;
    (void)fzub_gethists(handle, type, h);
    s.scalar("HISTNUM", std::max(h, 0));
    if (h <= 0) {
        warning_message(routine, "no histograms in the file: IH and the histogram vectors are not made");
        for (const char* name : histogram_vectors) s.absent(name);
        return true;
    }
    std::vector<std::string> titles = item_texts(handle, h, fzub_gethisttitle);
    const std::vector<double> numbins = item_numbers(handle, h, fzub_gethistnumbins);
    std::vector<double> start, end;
    double next = 1.0;
    int longest = 0;  // the first histogram of the most bins, 0 while none has any
    for (int k = 1; k <= h; ++k) {
        const double n = numbins[static_cast<std::size_t>(k - 1)];
        if (n < 0) return too_many_bins(k, titles[static_cast<std::size_t>(k - 1)], n);
        start.push_back(next);
        next += n;
        end.push_back(next - 1.0);
        if (n > 0 && (longest == 0 || n > numbins[static_cast<std::size_t>(longest - 1)])) longest = k;
    }
    // Histograms of unequal lengths: columns of the longest, zero-padded.
    std::int32_t ih = 0;
    const auto rows = longest > 0 ? static_cast<std::int64_t>(numbins[static_cast<std::size_t>(longest - 1)]) : 0;
    if (rows > 0) {
        if (try_zeroed_temp_space(ih, rows * h, 8) != 0)
            return too_many_bins(longest, titles[static_cast<std::size_t>(longest - 1)], static_cast<double>(rows));
        for (int k = 1; k <= h; ++k)
            histogram_bins(handle, k, static_cast<std::int64_t>(numbins[static_cast<std::size_t>(k - 1)]),
                           titles[static_cast<std::size_t>(k - 1)], r8_ptr(ih) + rows * (k - 1));
    } else {
        warning_message(routine, "the histograms hold no bins: IH is not made");
    }
    s.text_elements("HISTTITLE", std::move(titles));
    s.vector("NUMBINS", numbins);
    s.vector("HISTSTART", std::move(start));
    s.vector("HISTEND", std::move(end));
    if (rows > 0) s.pool_matrix("IH", ih, static_cast<std::int32_t>(rows), h);
    else s.absent("IH");
    const std::pair<const char*, ItemGetter> params[] = {
        {"HISTTYPE", fzub_gethisttype},         {"HISTNUMBYTES", fzub_gethistnumbytes},
        {"HISTBYTESPERBIN", fzub_gethistbytesperbin}, {"HISTFSPERBIN", fzub_gethistfsperbin},
        {"HISTT0_PS", fzub_gethistt0_ps},       {"HISTT0_BIN", fzub_gethistt0_bin},
        {"HISTGOODBIN1", fzub_gethistgoodbin1}, {"HISTGOODBIN2", fzub_gethistgoodbin2},
        {"HISTBKGD1", fzub_gethistbkgd1},       {"HISTBKGD2", fzub_gethistbkgd2},
        {"NUMEVENTS", fzub_gethistnumevents}};
    for (const auto& [name, get] : params) {
        std::vector<double> v = item_numbers(handle, h, get);
        if (std::string_view(name) == "HISTFSPERBIN")
            for (double& x : v) x = femtoseconds_per_bin(static_cast<std::int32_t>(x));
        s.vector(name, std::move(v));
    }
    return true;
}

void scalers(int handle, StagedVariables& s) {
    std::int32_t type = 0, n = 0;
    (void)fzub_getscalers(handle, type, n);
    s.scalar("NUMSCALERS", std::max(n, 0));
    if (n <= 0) return;
    s.scalar("SCALERTYPE", type);
    const auto un = static_cast<std::size_t>(n);
    std::vector<double> counts(2 * un, 0.0);
    for (std::size_t k = 0; k < un; ++k) {
        std::int32_t c[2]{};
        (void)fzub_getscalercounts(handle, static_cast<int>(k + 1), c);
        counts[k] = c[0];
        counts[un + k] = c[1];
    }
    s.matrix("SCALERCOUNTS", std::move(counts), n, 2);
    s.text_elements("SCALERLABEL", item_texts(handle, n, fzub_getscalerlabel));
}

void independent_variables(int handle, StagedVariables& s) {
    std::int32_t type = 0, v = 0;
    (void)fzub_getindvars(handle, type, v);
    s.scalar("INDVARTYPE", type);
    if (v <= 0) return;
    using Stat = int (*)(const int&, const int&, double&);
    const std::pair<const char*, Stat> stats[] = {{"INDVARLOW", fzub_getindvarlow},
                                                  {"INDVARHIGH", fzub_getindvarhigh},
                                                  {"INDVARMEAN", fzub_getindvarmean},
                                                  {"INDVARSTDDEV", fzub_getindvarstddev},
                                                  {"INDVARSKEWNESS", fzub_getindvarskewness}};
    for (const auto& [name, get] : stats) {
        std::vector<double> x;
        for (int k = 1; k <= v; ++k) {
            double value = 0.0;
            (void)get(handle, k, value);
            x.push_back(value);
        }
        s.vector(name, std::move(x));
    }
    s.text_elements("INDVARNAME", item_texts(handle, v, fzub_getindvarname));
    s.text_elements("INDVARDESCRIPTION", item_texts(handle, v, fzub_getindvardescription));
    s.text_elements("INDVARUNITS", item_texts(handle, v, fzub_getindvarunits));
}

}  // namespace

int restore_zub(int handle, std::string_view file_name, bool title) {
    std::string history = "RESTORE\\ZUB " + std::string(file_name);
    if (history.size() > 1024) history.resize(1024);
    StagedVariables s;
    if (title) {
        std::string text;
        (void)fzub_gettitle(handle, text);
        s.text("RUNTITLE", stored_text(std::move(text)));
        return s.commit(history, routine, "allocating dynamic array space");
    }
    run_header(handle, s);
    comments(handle, s);
    if (!histograms(handle, s)) return 1;
    scalers(handle, s);
    independent_variables(handle, s);
    return s.commit(history, routine, "allocating dynamic array space");
}
