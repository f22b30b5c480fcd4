// The variables of a quamb histogram file: numbers, the start and length vectors of the
// joined title and label texts, and the listing.
#include "foreign/quamb_set.h"

#include <array>
#include <cstddef>
#include <string>

#include "foreign/foreign_variables.h"
#include "interp/messages.h"

namespace {

// Turns a filled QuambSet into staged variables or a printed listing. Fixed-width title entries
// are cut into fields by join, which packs the trimmed pieces into one text and records where each
// begins and how long it is. commit_quamb stages everything and commits once at the end, while
// list_quamb only writes lines. Both index the parallel vectors by position, so entry i of each
// must belong to the same histogram or plot.
constexpr std::string_view routine = "RESTORE\\QUAMB";

// A number right-aligned in five columns, or five asterisks when it does not fit.
std::string i5(std::int64_t value) {
    std::string s = std::to_string(value);
    if (s.size() > 5) return "*****";
    return std::string(5 - s.size(), ' ') + s;
}

// Length without trailing blanks, so 0 for an empty or wholly blank text.
std::size_t significant(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
}

// at counts from 0, so {80, 10} means columns 81 to 90.
struct Field {
    std::size_t at;
    std::size_t length;
};

// The start and length vectors and the joined text of one field of every entry.
struct Joined {
    std::vector<double> start, length;
    std::string text;
};

// Entries "ab ", " " and "c" with a field covering them give the text "abc", starts 1, 0, 3 and
// lengths 2, 0, 1. Each entry must have at least f.at characters, or substr throws.
Joined join(const std::vector<std::string>& entries, Field f) {
    Joined j;
    for (const std::string& e : entries) {
        const std::string_view piece = std::string_view(e).substr(f.at, f.length);
        const std::size_t n = significant(piece);
        // Starts count from 1, which leaves 0 free to mark a blank entry.
        j.start.push_back(n == 0 ? 0.0 : static_cast<double>(j.text.size() + 1));
        j.length.push_back(static_cast<double>(n));
        j.text.append(piece.substr(0, n));
    }
    // When every piece is blank the text is still one blank long, while all starts and lengths
    // stay 0.
    if (j.text.empty()) j.text = " ";
    return j;
}

void list_entry(std::string_view heading, std::size_t number, const std::string& entry) {
    rite(std::string(heading) + i5(static_cast<std::int64_t>(number)));
    // Only the 80 title columns are looked at, so an entry with just an axis label counts as
    // untitled.
    const std::size_t n = significant(std::string_view(entry).substr(0, 80));
    rite(n == 0 ? std::string(" ****** no title ******") : " title: " + entry.substr(0, n));
    rite(" ");
}

}  // namespace

std::string quamb_history(std::string_view file_name) {
    std::string line = "RESTORE\\QUAMB " + std::string(file_name);
    if (line.size() > 1024) line.resize(1024);
    // Trimming comes after the cut, which may itself leave blanks at the end.
    line.resize(significant(line));
    return line;
}

void list_quamb(const QuambSet& q) {
    // Numbers are positions in the file, so skipped entries leave gaps: with bins only in the
    // first and third, 1 and 3 are listed.
    for (std::size_t i = 0; i < q.htitles.size(); ++i)
        if (q.nhbin[i] != 0) list_entry(" histogram number: ", i + 1, q.htitles[i]);
    for (std::size_t i = 0; i < q.stitles.size(); ++i)
        if (q.nsbinx[i] * q.nsbiny[i] > 0) list_entry(" scatterplot number: ", i + 1, q.stitles[i]);
}

int commit_quamb(QuambSet& q, bool make_data, std::string_view file_name) {
    StagedVariables s;
    // The vectors are moved out of q, so a set can be committed only once.
    if (make_data && !q.data.empty()) s.vector("DATA", std::move(q.data));
    // NHIST and NSCAT are staged even when 0; the variables describing the entries are left out
    // then.
    s.scalar("NHIST", q.nhist);
    if (q.nhist > 0) {
        s.vector("NBINS", std::move(q.nhbin));
        s.vector("HSTART", std::move(q.ihist));
        s.vector("HXLO", std::move(q.hxlow));
        s.vector("HXINC", std::move(q.hbin));
        s.vector("HYLO", std::move(q.hylow));
        s.vector("HYINC", std::move(q.hyinc));
        s.vector("HLO", std::move(q.hlow));
        s.vector("HHI", std::move(q.hhigh));
        // The titles are cut into their fields here, and q.htitles itself stays intact for the
        // second join.
        Joined title = join(q.htitles, {0, 80});
        Joined label = join(q.htitles, {80, 10});
        s.vector("STRTHT", std::move(title.start));
        s.vector("STRTHX", std::move(label.start));
        s.vector("LENHT", std::move(title.length));
        s.vector("LENHX", std::move(label.length));
        s.text("HTITLE", std::move(title.text));
        s.text("HXLABEL", std::move(label.text));
    }
    s.scalar("NSCAT", q.nscat);
    if (q.nscat > 0) {
        s.vector("NSBINX", std::move(q.nsbinx));
        s.vector("NSBINY", std::move(q.nsbiny));
        s.vector("ISCAT", std::move(q.iscat));
        s.vector("SXLO", std::move(q.sxlow));
        s.vector("SXINC", std::move(q.sbinx));
        s.vector("SYLO", std::move(q.sylow));
        s.vector("SYINC", std::move(q.sbiny));
        // Eight values per plot, matching the 8 * nscat words the vector must hold.
        s.matrix("OUTSID", std::move(q.outsid), 8, q.nscat);
        std::array<Joined, 3> j{join(q.stitles, {0, 80}), join(q.stitles, {80, 10}), join(q.stitles, {90, 10})};
        s.vector("STRTST", std::move(j[0].start));
        s.vector("STRTSX", std::move(j[1].start));
        s.vector("STRTSY", std::move(j[2].start));
        s.vector("LENST", std::move(j[0].length));
        s.vector("LENSX", std::move(j[1].length));
        s.vector("LENSY", std::move(j[2].length));
        s.text("STITLE", std::move(j[0].text));
        s.text("SXLABEL", std::move(j[1].text));
        s.text("SYLABEL", std::move(j[2].text));
    }
    return s.commit(quamb_history(file_name), routine, "creating dynamic array space");
}
