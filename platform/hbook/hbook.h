// A read-only stand-in for the few HBOOK calls that RESTORE\HBOOK makes: it opens an HBOOK
// direct-access (RZ) file written in exchange mode (32-bit big-endian words), in either
// directory layout, walks its top directory or a subdirectory and answers from the 1-D and
// 2-D histograms (packed channels, profiles and variable bins too) and row-wise ntuples (on
// disk or memory-resident) it finds. Everything read is checked against its record and the
// file before use; an object it does not understand, or whose key, cycle or banks do not hold
// together, is skipped with a warning naming its identifier, never read as numbers.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hbook {

using LineWriter = std::function<void(const std::string&)>;

// Empties the store of objects read (the size in words is accepted for the call's sake).
void hlimit(int nwords);
// Record-length probe: opens the file on unit, finds the record length in words, closes the
// unit again. 0 with lrecl set, or non-zero when the file is missing or no length fits.
int rzopen(int unit, const std::string& file, int& lrecl);
// Closes the unit of the probe: nothing more, as rzopen has closed it already.
void rzclos(int unit);
// Opens the file on unit with records of lrecl words and reads its top directory as //TOP.
// 0; 1 when the file cannot be opened; 2 when its top directory does not hold together.
int hropen(int unit, const std::string& file, int lrecl);
// Makes the named directory current: "//TOP", then subdirectory names each after a slash,
// any case, of letters, digits and the signs directory names are stored with, each cut to its
// first 16 characters as HBOOK cuts them. 0; 1 when there is no such directory; 2 when a
// directory on the way does not hold together. After a failure the current directory stays.
// Listings name it as it was asked for, cut the same way.
int hcdir(const std::string& path);
// Lists the current directory and every directory below it, each under its own heading with
// its objects in the order of its keys, through write, one line a call: 0, or 1 when a
// directory does not hold together. An object that cannot be read is listed with kind '?'.
int hldir(const LineWriter& write);
// Reads every object of the current directory (newest cycle) into the store, each under its
// key's identifier whatever its header holds: 0, or 1 when the directory does not hold
// together. Skipped objects give warnings (see warnings()), and so do keys of buffers that no
// ntuple read takes. The buffers a row-wise ntuple keeps under keys of
// their own are read when its rows are first asked for (hlattr, hgnpar, hgnf), as long as the
// file is open; a buffer without its key, or one that does not hold together, is skipped with
// a warning, and its rows are not counted among the events.
int hrin();
// Warnings since the last hlimit, one a line, naming the identifiers of skipped objects
// (the rows of an ntuple's skipped buffers are warned of as they are read).
const std::vector<std::string>& warnings();
// The place in warnings() of the one that says why the object of identifier id was skipped,
// when hrin skipped one.
std::optional<std::size_t> skip_warning(int id);
// Why the last of hropen, hcdir, hldir and hrin that failed for a file that does not hold
// together did so: the directory, and which of its words.
const std::string& failure();
// Releases the file: the unit is closed. Nothing happens when no file is open.
void hrend();

// The numbers of 1-D and 2-D histograms in the store, and their identifiers, ascending.
void hid12(int& n1, int& n2);
std::vector<int> hid1();
std::vector<int> hid2();

struct Axes {
    std::string title;  // blank padded as stored
    int nx = 0;
    float xmin = 0, xmax = 0;
    int ny = 0;
    float ymin = 0, ymax = 0;
};
// 0 with the histogram's title, bins and edges, or 1 when there is no such histogram.
int hgive(int id, Axes& axes);
int hnoent(int id);
// Case 1 mean, 2 standard deviation, 3 the number of entries.
float hstati(int id, int icase);
float hi(int id, int i);
float hij(int id, int i, int j);
// Bin contents (nx, or nx*ny with x fastest) and their errors into out, which must hold them:
// 0, or 1 when there is no such histogram or out is too short.
int hunpak(int id, std::span<float> out);
int hunpke(int id, std::span<float> out);
// The same values, each widened exactly.
int hunpak(int id, std::span<double> out);
int hunpke(int id, std::span<double> out);

// Row-wise ntuples. hgiven: the column count (at most max_columns, 0 when there is no such
// ntuple) and the tags (blank for a column-wise ntuple, whose rows hgnf refuses).
// hlattr: 0 with type 'N', the column and event counts (the rows read first), or -1.
int hgiven(int id, int max_columns, std::vector<std::string>& tags);
int hlattr(int id, char& type, int& columns, int& events);
// Reads the rows of a row-wise ntuple: 0, or 1 when there is no such ntuple or the file was
// released before its buffers were read.
int hgnpar(int id);
// The values of event number event (from 1) into row: error code 0, or 1. The rows are read
// first when hgnpar has not read them.
int hgnf(int id, int event, std::span<float> row);

}  // namespace hbook
