// The contents of a quamb histogram file, as the binary and the text reader stage them,
// and the variables both make of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct QuambSet {
    std::vector<double> data;  // every bin of every histogram and scatter plot
    std::int32_t nhist = 0;
    std::vector<double> ihist, nhbin, hxlow, hbin, hlow, hhigh, hylow, hyinc;
    std::vector<std::string> htitles;  // 90 characters each: title 1-80, x label 81-90
    std::int32_t nscat = 0;
    std::vector<double> iscat, nsbinx, nsbiny, sxlow, sbinx, sylow, sbiny;
    std::vector<double> outsid;        // 8 per scatter plot, plot after plot
    std::vector<std::string> stitles;  // 100 characters each: title, x label 81-90, y label 91-100
};

// The history line of every numeric variable: "RESTORE\QUAMB " and the file name.
std::string quamb_history(std::string_view file_name);
// Writes the listing of the histograms and scatter plots that have bins.
void list_quamb(const QuambSet& q);
// Makes the variables (DATA only when make_data). 0, or 1 after a message.
[[nodiscard]] int commit_quamb(QuambSet& q, bool make_data, std::string_view file_name);
