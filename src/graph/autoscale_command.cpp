// The AUTOSCALE and SCALES commands: how the plotting commands scale their axes. Both only
// change settings; the scaling itself is done by the autoscaler when a plot is drawn.
// Called by the dispatcher through graph_commands.h.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "core/attributes.h"
#include "graph/graph_commands.h"
#include "graph/scalers.h"
#include "interp/commands_support.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/qualifier_registry.h"
#include "interp/settings.h"
#include "store/fetch.h"
#include "store/temp_space.h"

using namespace dispcmd;

namespace {

// Turns the two commands' qualifiers and operands into settings that later plots use:
// miscellaneous.iauto holds the scaling mode, and XAUTO, YAUTO and the axis limits are graph
// attributes. orvanda_auto_scale maps a keyword to a mode. scales sets fixed limits, or switches
// an axis back to autoscaling when its values are all zero. Qualifiers come first in both, as the
// keyword modes depend on ivirtual.
constexpr std::string_view autoscale_routine = "AUTOSCALE";
constexpr std::string_view scales_routine = "SCALES";

// The mode of a keyword that has a plain and a virtual form.
int mode_pair(int plain, int virtual_form) { return miscellaneous.ivirtual == 1 ? virtual_form : plain; }

// The mode a typed keyword asks for, or 1 after the warning for an unknown one.
int keyword_mode(const std::string& word, int& mode) {
    if (word == "OFF") {
        mode = 0;
        (void)setnam("XAUTO", 0.0f);
        (void)setnam("YAUTO", 0.0f);
    } else if (!word.empty() && leading_part_of(word, "COMMENSURATE")) {
        // COMMENSURATE is the one keyword that may be shortened. The test for an empty word keeps
        // it from passing as such a short form; it ends as an unknown keyword instead.
        mode = -1;
    } else if (word == "ON") {
        // Plain modes are 1 to 3 and their virtual forms 4 to 6, so ivirtual must already be set
        // from this command's qualifiers.
        mode = mode_pair(1, 4);
    } else if (word == "XAXIS") {
        mode = mode_pair(2, 5);
    } else if (word == "YAXIS") {
        mode = mode_pair(3, 6);
    } else {
        warning_message(autoscale_routine, "unknown keyword: " + word);
        return 1;
    }
    return 0;
}

bool shown() { return miscellaneous.nunit == 1 || miscellaneous.echo; }

// An operand of SCALES from field f; an empty field keeps fallback. Tic counts are whole
// numbers. 0, or 1 after the store's message.
int scales_operand(int field, std::string_view what, bool count, double fallback, double& value, std::string& echo) {
    ParseInputLine& p = parseinputline;
    const auto f = static_cast<std::size_t>(field);
    double real = p.reals[f];
    bool given = false;
    if (get_scalar(p.strings[f], p.lenst[f], real, p.itype[f], scales_routine, what, given, true, fallback) != 0)
        return 1;
    // A tic count drops its fraction toward zero: 4.7 becomes 4.
    value = count ? std::trunc(real) : real;
    // The echo takes the value obtained, not the text typed, so an empty field appears as its
    // fallback.
    echo += " " + real8_to_char(value);
    return 0;
}

// A value's text padded with blanks to at least width characters.
std::string column(double value, std::size_t width) {
    std::string s = real8_to_char(value);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// The two-line listing of the six working values, titles above their columns.
void list_scales(const std::array<double, 6>& v) {
    // The least widths are the title lengths, so a short value still leaves room for its title;
    // the last column needs none because nothing follows it.
    static constexpr std::array<std::size_t, 6> least{4, 4, 6, 4, 4, 0};
    static constexpr std::array<std::string_view, 6> titles{"Xmin", "Xmax", "#Xincs", "Ymin", "Ymax", "#Yincs"};
    std::string values, header = " ";
    for (std::size_t i = 0; i < v.size(); ++i) {
        // For a first value of 9 characters the title "Xmin" gets 9 + 1 - 4 = 6 blanks, and both
        // the second title and the second value start at position 11, counted from 0.
        const std::string c = column(v[i], least[i]);
        values += " " + c;
        header += titles[i];
        if (i + 1 < v.size()) {
            // The next title starts where the next value does.
            const std::size_t pad = c.size() + 1 > titles[i].size() ? c.size() + 1 - titles[i].size() : 1;
            header.append(pad, ' ');
        }
    }
    while (!header.empty() && header.back() == ' ') header.pop_back();
    rite(header);
    rite(values);
}

}  // namespace

constexpr std::array<std::string_view, 2> autoscale_qualifiers{"VIRTUAL", "NOVIRTUAL"};
const QualifierRegistration autoscale_qualifiers_registered{"AUTOSCALE", autoscale_qualifiers};

int orvanda_auto_scale() {
    Miscellaneous& m = miscellaneous;
    std::string echo = "AUTOSCALE";
    // Cleared on each call, so a virtual setting from an earlier command does not carry over.
    m.ivirtual = 0;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, autoscale_qualifiers)) {
            // The case numbers are positions in autoscale_qualifiers and must follow its order.
            // With several qualifiers the last one wins, and a negated NOVIRTUAL means VIRTUAL.
            // The default's continue goes on to the next qualifier, so an unknown one is not
            // echoed.
            case 0: m.ivirtual = q.negated ? 0 : 1; break;
            case 1: m.ivirtual = q.negated ? 1 : 0; break;
            default: warning_message(autoscale_routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    int mode = 0;
    const int type = field_type(1);
    // No keyword means the same as ON.
    if (type == field_empty) {
        mode = mode_pair(1, 4);
    } else if (type == field_text) {
        const std::string typed = typed_field(1);
        echo += " " + typed;
        std::string word;
        int length = 0;
        // The negative length lets "$NAME" stand for the environment variable's value.
        if (get_text_variable(typed, -static_cast<int>(typed.size()), word, length) != 0) {
            delete_temp_space();
            return 1;
        }
        // The clamp keeps the cut within the text, whatever length was reported.
        word.resize(static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(word.size()))));
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // An unknown keyword only earns a warning: the command returns 0, iauto keeps its value
        // and no echo line is recorded.
        if (keyword_mode(word, mode) != 0) return 0;
    } else {
        warning_message(autoscale_routine, "expecting:  ON | OFF | XAXIS | YAXIS | COMMENSURATE");
        return 0;
    }
    m.iauto = mode;
    record_echo_line(echo);
    delete_temp_space();
    return 0;
}

constexpr std::array<std::string_view, 2> scales_qualifiers{"COMMENSURATE", "NOCOMMENSURATE"};
const QualifierRegistration scales_qualifiers_registered{"SCALES", scales_qualifiers};

// Starts from the present limits and tic counts, replaces them by the operands if there are any,
// and lists the result. After that it looks for axes given as all zero, which turn autoscaling
// back on, and passes the limits on for commensurate scaling.
int scales() {
    Miscellaneous& m = miscellaneous;
    std::string echo = "SCALES";
    bool comm = false;
    for (int j = 0; j < qualifier_count(0); ++j) {
        const QualifierWord q = qualifier_word(0, j);
        switch (match_keyword(q.bare, scales_qualifiers)) {
            case 0: comm = !q.negated; break;
            case 1: comm = q.negated; break;
            default: warning_message(scales_routine, "unknown qualifier: " + q.typed); continue;
        }
        echo += "\\" + q.typed;
    }
    (void)setnam("XAUTO", 0.0f);
    (void)setnam("YAUTO", 0.0f);
    static constexpr std::array<std::string_view, 6> names{"XMIN", "XMAX", "NLXINC", "YMIN", "YMAX", "NLYINC"};
    std::array<double, 6> v{};
    // These present values serve as fallbacks for empty limit fields, and are what is listed when
    // no operands are given.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = getnam(names[i]);

    const int nfld = parseinputline.nfld;
    if (nfld > 1) {
        m.iauto = 0;
        static constexpr std::array<std::string_view, 6> what{"x-axis minimum", "x-axis maximum",
                                                              "x-axis long tic marks", "y-axis minimum",
                                                              "y-axis maximum", "y-axis long tic marks"};
        // Which working value each field gives: all six, or the four limits.
        static constexpr std::array<std::size_t, 6> six{0, 1, 2, 3, 4, 5};
        static constexpr std::array<std::size_t, 4> four{0, 1, 3, 4};
        // nfld counts the command word too, so 7 means six operands and 5 means four.
        if (nfld != 7 && nfld != 5) {
            error_message(scales_routine,
                          "expecting: xmin xmax nlxinc ymin ymax nlyinc  or  xmin xmax ymin ymax");
            delete_temp_space();
            return 1;
        }
        // The short form has no tic counts; they become 0, which also lets its zero limits pass
        // the all-zero tests below.
        if (nfld == 5) v[2] = v[5] = 0.0;
        const std::size_t* order = nfld == 7 ? six.data() : four.data();
        for (int f = 1; f < nfld; ++f) {
            // With four operands the third one (f = 3) gives order[2] = 3, the y-axis minimum.
            const std::size_t k = order[f - 1];
            const bool count = k == 2 || k == 5;
            // An empty limit keeps its present value, but an empty tic count becomes 0.
            if (scales_operand(f, what[k], count, count ? 0.0 : v[k], v[k], echo) != 0) {
                delete_temp_space();
                return 1;
            }
        }
        // The six attributes are set only after all operands have been read, so a bad operand
        // leaves them as they were.
        for (std::size_t i = 0; i < v.size(); ++i) (void)setnam(names[i], static_cast<float>(v[i]));
        record_echo_line(echo);
    } else {
        // The old mode has to be looked at before it is cleared, or the message would not appear.
        if (m.iauto != 0 && shown()) rite("Graph autoscaling is off");
        m.iauto = 0;
    }
    if (shown()) list_scales(v);
    warn_unusable_limits(scales_routine, "x", v[0], v[1]);
    warn_unusable_limits(scales_routine, "y", v[3], v[4]);

    // "SCALES 0 0 0 10" gives x values that are all 0, so only x is autoscaled: iauto is 2, as for
    // AUTOSCALE XAXIS. An autoscaled axis also cancels COMMENSURATE.
    if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0) {
        m.iauto = 2;
        (void)setnam("XAUTO", 2.0f);
        comm = false;
        rite("x-axis autoscaling is on");
    }
    if (v[3] == 0.0 && v[4] == 0.0 && v[5] == 0.0) {
        // iauto was 0 before these two tests, so 2 here means x is on as well: both axes give 1, y
        // alone gives 3.
        m.iauto = m.iauto == 2 ? 1 : 3;
        (void)setnam("YAUTO", 2.0f);
        comm = false;
        rite("y-axis autoscaling is on");
    }
    // Filled before scales_commensurate, which takes no arguments.
    scales_comm = {v[0], v[1], v[3], v[4], comm};
    if (comm) scales_commensurate();
    (void)setnam("NXDEC", -1.0f);
    (void)setnam("NYDEC", -1.0f);
    (void)setnam("NXDIG", 10.0f);
    (void)setnam("NYDIG", 10.0f);
    delete_temp_space();
    return 0;
}
