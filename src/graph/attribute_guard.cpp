// The attribute guard of the graph drawings (see attribute_guard.h).
#include "graph/attribute_guard.h"

#include <cassert>

#include "interp/settings.h"

// Saves named graph attributes when built and puts them back when destroyed. Text sizes go back
// through their held form, the others through setnam. The destructor then applies the set_on_exit
// values and lastly the colour, so these win over a saved value of the same name. The names are
// kept as views and must outlive the guard.
AttributeGuard::AttributeGuard(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        assert(count_ < capacity);
        const bool size = is_text_size(name);
        saved_[static_cast<std::size_t>(count_++)] = {name, getnam(name), size, size ? held_attribute(name) : HeldAttribute{}};
    }
}

AttributeGuard::~AttributeGuard() {
    // Going backwards, the attribute named first is restored last and has the final say.
    for (int i = count_ - 1; i >= 0; --i) {
        const Entry& e = saved_[static_cast<std::size_t>(i)];
        if (e.as_held) {
            put_back_attribute(e.name, e.held);
        } else {
            (void)setnam(e.name, e.value);
        }
    }
    for (int i = 0; i < exit_count_; ++i) {
        const Entry& e = on_exit_[static_cast<std::size_t>(i)];
        (void)setnam(e.name, e.value);
    }
    // The colour is read now, not when the guard was built.
    if (restore_colour_) (void)setnam("COLOUR", miscellaneous.colour);
}

void AttributeGuard::set_on_exit(std::string_view name, float value) {
    // A repeated name replaces its value and takes no second slot.
    for (int i = 0; i < exit_count_; ++i) {
        Entry& e = on_exit_[static_cast<std::size_t>(i)];
        if (e.name == name) {
            e.value = value;
            return;
        }
    }
    assert(exit_count_ < static_cast<int>(on_exit_.size()));
    on_exit_[static_cast<std::size_t>(exit_count_++)] = {name, value, false, {}};
}

float AttributeGuard::saved(std::string_view name) const {
    for (int i = 0; i < count_; ++i)
        if (saved_[static_cast<std::size_t>(i)].name == name) return saved_[static_cast<std::size_t>(i)].value;
    return 0.0f;
}
