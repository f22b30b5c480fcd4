// Shared fixture of the axis, number-label and text-placement tests: records every pen
// move and every text handed to the text drawers while a test runs.
#pragma once

#include "core/axes_neighbours.h"
#include "core/text_probe.h"

#include <cmath>
#include <string>
#include <vector>

namespace axes_test {

struct Pen {
    float x, y;
    int ipen;
};

// Installs the pen log and the text probe for its lifetime.
class Recording {
public:
    Recording() {
        stand_in_pen_log.moves = &raw_;
        text_probe.calls = &texts;
    }
    ~Recording() {
        stand_in_pen_log.moves = nullptr;
        text_probe.calls = nullptr;
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    std::vector<Pen> pens() const {
        std::vector<Pen> out;
        for (const StandInPen& p : raw_) out.push_back({p.x, p.y, p.ipen});
        return out;
    }
    std::vector<std::string> text_strings() const {
        std::vector<std::string> out;
        for (const TextCall& t : texts) out.push_back(t.text);
        return out;
    }
    void clear() {
        raw_.clear();
        texts.clear();
    }

    std::vector<TextCall> texts;

private:
    std::vector<StandInPen> raw_;
};

inline bool near(float a, float b, float tol = 1e-4f) { return std::fabs(a - b) <= tol; }

}  // namespace axes_test
