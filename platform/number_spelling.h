// How a number that is not finite is spelled in every text the program writes: "NaN",
// "Inf" and "-Inf", never the C library's "nan", "-nan" or "inf". For the short number
// texts and for messages and read-outs built with a printf conversion.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// "NaN", "Inf" or "-Inf" for a value that is not finite (plus: "+Inf" for positive
// infinity). A NaN has no sign.
inline std::string_view non_finite_spelling(double value, bool plus = false) {
    if (std::isnan(value)) return "NaN";
    if (value < 0) return "-Inf";
    return plus ? "+Inf" : "Inf";
}

// value written with conversion, the printf conversion of one double and nothing else
// ("%.9g", "%6.2f", "%-13.6g" ...). A value that is not finite is spelled as above, in the
// field width the conversion gives (left-aligned with its "-" flag, with "+Inf" for its
// "+" flag).
inline std::string format_number(const char* conversion, double value) {
    if (std::isfinite(value)) {
        char text[512];
        const int n = std::snprintf(text, sizeof text, conversion, value);
        if (n < 0) return {};
        return std::string(text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n)
                                                                         : sizeof text - 1);
    }
    bool left = false;
    bool plus = false;
    const char* c = conversion;
    if (*c == '%') ++c;
    for (; *c == '-' || *c == '+' || *c == ' ' || *c == '0' || *c == '#'; ++c) {
        if (*c == '-') left = true;
        if (*c == '+') plus = true;
    }
    std::size_t width = 0;
    for (; *c >= '0' && *c <= '9' && width < 256; ++c) width = width * 10 + static_cast<std::size_t>(*c - '0');
    std::string text(non_finite_spelling(value, plus));
    if (text.size() < width) text.insert(left ? text.size() : 0, width - text.size(), ' ');
    return text;
}
