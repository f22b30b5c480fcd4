// The attribute guard of the graph drawings: a routine that changes graph attributes for
// one drawing (HISTYP, MASK, CLIP, ...) names them here, and the guard puts them back on
// every return, errors included; it can also put COLOUR back to the settings block's
// colour and reset attributes that last one curve only (ERRBAR). Used by GRAPH, the curve
// renderer and the REPLOT redraw.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

#include "core/attributes.h"

class AttributeGuard {
public:
    // Saves the present values of the named attributes, to be put back in the unit the name
    // gives (percent for a "%" name, else plot units); the text sizes TXTHIT and CHARSZ go
    // back as they were held, in the unit they were set in.
    explicit AttributeGuard(std::initializer_list<std::string_view> names);
    ~AttributeGuard();
    AttributeGuard(const AttributeGuard&) = delete;
    AttributeGuard& operator=(const AttributeGuard&) = delete;

    // On exit, after the restores: attribute name is set to value.
    void set_on_exit(std::string_view name, float value);
    // On exit COLOUR becomes the settings block's colour.
    void restore_colour() { restore_colour_ = true; }
    // The saved value of a named attribute (0 when it was not saved).
    [[nodiscard]] float saved(std::string_view name) const;

private:
    struct Entry {
        std::string_view name;
        float value = 0.0f;
        bool as_held = false;
        HeldAttribute held;
    };
    static constexpr int capacity = 16;
    std::array<Entry, capacity> saved_{};
    int count_ = 0;
    std::array<Entry, 4> on_exit_{};
    int exit_count_ = 0;
    bool restore_colour_ = false;
};
