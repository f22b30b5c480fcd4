// The zub bindings: one routine per operation of the zub file interface, arguments by
// reference, between RESTORE\ZUB and the zub library. They hold no state. Results are the
// operation's status, 1 success and 0 failure; an output is set to 0 before every call.
// Texts come whole, with no cut.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The slot (0 to 15) of the opened file, also stored into handle; -1 when it cannot be opened.
int fzub_openread(std::string_view file_name, int& handle);
// fzub_openread(name) and fzub_closeread(handle), as RESTORE calls them: foreign/foreign_readers.h.
int fzub_getrundesc(const int& handle, std::int32_t& value);
int fzub_getrunnumber(const int& handle, std::int32_t& value);
int fzub_getexptnumber(const int& handle, std::int32_t& value);
int fzub_getelapsedsec(const int& handle, std::int32_t& value);
int fzub_gettimebegin(const int& handle, std::int32_t& value);
int fzub_gettimeend(const int& handle, std::int32_t& value);
int fzub_gettitle(const int& handle, std::string& text);
int fzub_getlab(const int& handle, std::string& text);
int fzub_getarea(const int& handle, std::string& text);
int fzub_getmethod(const int& handle, std::string& text);
int fzub_getapparatus(const int& handle, std::string& text);
int fzub_getinsert(const int& handle, std::string& text);
int fzub_getsample(const int& handle, std::string& text);
int fzub_getorient(const int& handle, std::string& text);
int fzub_getdas(const int& handle, std::string& text);
int fzub_getexperimenter(const int& handle, std::string& text);
int fzub_gettemperature(const int& handle, std::string& text);
int fzub_getfield(const int& handle, std::string& text);
// The group type and the count (0 when the getter fails).
int fzub_getcomments(const int& handle, std::int32_t& type, std::int32_t& count);
// The group type and the count (0 when the getter fails).
int fzub_gethists(const int& handle, std::int32_t& type, std::int32_t& count);
// The group type and the count (0 when the getter fails).
int fzub_getscalers(const int& handle, std::int32_t& type, std::int32_t& count);
// The group type and the count (0 when the getter fails).
int fzub_getindvars(const int& handle, std::int32_t& type, std::int32_t& count);
int fzub_getcommentprev(const int& handle, const int& k, std::int32_t& value);
int fzub_getcommentnext(const int& handle, const int& k, std::int32_t& value);
int fzub_getcommenttime(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistnumbins(const int& handle, const int& k, std::int32_t& value);
int fzub_gethisttype(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistnumbytes(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistbytesperbin(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistfsperbin(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistt0_ps(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistt0_bin(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistgoodbin1(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistgoodbin2(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistbkgd1(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistbkgd2(const int& handle, const int& k, std::int32_t& value);
int fzub_gethistnumevents(const int& handle, const int& k, std::int32_t& value);
int fzub_getcommentauthor(const int& handle, const int& k, std::string& text);
int fzub_getcommenttitle(const int& handle, const int& k, std::string& text);
int fzub_getcommentbody(const int& handle, const int& k, std::string& text);
int fzub_gethisttitle(const int& handle, const int& k, std::string& text);
int fzub_getscalerlabel(const int& handle, const int& k, std::string& text);
int fzub_getindvarname(const int& handle, const int& k, std::string& text);
int fzub_getindvardescription(const int& handle, const int& k, std::string& text);
int fzub_getindvarunits(const int& handle, const int& k, std::string& text);
int fzub_getindvarlow(const int& handle, const int& k, double& value);
int fzub_getindvarhigh(const int& handle, const int& k, double& value);
int fzub_getindvarmean(const int& handle, const int& k, double& value);
int fzub_getindvarstddev(const int& handle, const int& k, double& value);
int fzub_getindvarskewness(const int& handle, const int& k, double& value);
int fzub_getscalercounts(const int& handle, const int& k, std::int32_t (&counts)[2]);
// The bins of histogram k as 4-byte counts, whatever width the file stores them in; bins
// receives them (cleared first), as many of the header's count as the stored data holds.
// 1 when it holds them all, 0 when it holds fewer.
int fzub_gethistdata(const int& handle, const int& k, std::vector<std::int32_t>& bins);
