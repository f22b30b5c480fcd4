// Test seam of the axis and text-placement routines: when a test installs a list here,
// every text handed to the stroke-text routines by the axes, the number labels and the
// text placement is also noted in it. No command or setting reaches it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TextCall {
    float x = 0, y = 0, height = 0, angle = 0;
    std::string text;
    int justification = 0;  // vexel_line's code; 0 for the plain text drawers
};

struct TextProbe {
    std::vector<TextCall>* calls = nullptr;
};
constinit inline TextProbe text_probe;

inline void note_text(float x, float y, float height, float angle, std::string_view text,
                      int justification = 0) {
    if (text_probe.calls != nullptr)
        text_probe.calls->push_back({x, y, height, angle, std::string(text), justification});
}
