// Parts of element-wise items kept from one call of a conversion to the next: which parts of
// an item are worth keeping, whether a kept part still holds for the values its operands have
// now, and the bookkeeping of a run that reads or writes them. Called by the element
// interpreter (engine_elements.cpp) for a serial run, while excalx_keep_parts is on.
#include "eval/engine_internal.h"

#include "platform/plain_path.h"
#include "store/numeric_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// At most this many parts an item, and this many kept values in all of an item's parts.
constexpr std::size_t most_parts = 16;
constexpr std::int64_t most_kept_values = 4000000;
// Arrays read whole are compared with a copy at every call: none longer than this.
constexpr std::int64_t longest_array = 4000000;

// What a stretch of codes (one value on the stack) reads.
struct Reads {
    std::vector<int> scalars;  // slots, sorted
    std::vector<int> arrays;   // slots, sorted
    bool varying = false;      // an array or an item's elements
    bool function = false;     // calls a function
    void add(const Reads& r) {
        const auto merge = [](std::vector<int>& to, const std::vector<int>& from) {
            std::vector<int> both;
            std::set_union(to.begin(), to.end(), from.begin(), from.end(), std::back_inserter(both));
            to = std::move(both);
        };
        merge(scalars, r.scalars);
        merge(arrays, r.arrays);
        varying = varying || r.varying;
        function = function || r.function;
    }
};

// An array read whole, as it was when the kept values were computed.
struct ArrayCopy {
    int slot = 0;
    int kind = 0;
    std::array<std::int32_t, 3> size{};
    std::vector<double> data;
    bool same_as_now() const {
        const numeric_variable_entry& e = numeric_entry(slot);
        if (e.name_length == 0 || e.kind != kind || std::array<std::int32_t, 3>{e.size1, e.size2, e.size3} != size)
            return false;
        return data.empty() || std::memcmp(r8_ptr(e.data), data.data(), data.size() * sizeof(double)) == 0;
    }
    bool take() {
        const numeric_variable_entry& e = numeric_entry(slot);
        kind = e.kind;
        size = {e.size1, e.size2, e.size3};
        std::int64_t count = 1;
        for (int d = 1; d <= kind; ++d) {
            count *= std::max<std::int64_t>(size[static_cast<std::size_t>(d - 1)], 0);
            if (count > longest_array) return false;
        }
        data.assign(r8_ptr(e.data), r8_ptr(e.data) + count);
        return true;
    }
};

struct ItemParts {
    std::uint64_t conversion = 0;
    std::vector<ExprCode> codes;  // the item's codes when its parts were chosen
    std::vector<ArrayCopy> arrays;
    bool arrays_same = false;
    std::int64_t total = -1;
    std::array<std::int64_t, 4> iloop{};
    KeptParts kept;
};

struct KeptPartsState {
    bool on = false;
    std::vector<ItemParts> items;  // by item number
};
KeptPartsState kept_state;

bool scalar_slot(int v) {
    return v >= 1 && v <= numeric_variables.varmax && numeric_entry(v).name_length != 0 &&
           numeric_entry(v).kind == kind_scalar && numeric_entry(v).status != status_dummy;
}

bool array_slot(int v) {
    return v >= 1 && v <= numeric_variables.varmax && numeric_entry(v).name_length != 0 &&
           numeric_entry(v).kind != kind_scalar;
}

// The reads of each code's value (by code) and of item w's values; false when a code is not
// a plain one read in step (a subscript, a dummy, a function with side effects...).
bool item_reads(int w, std::vector<Reads>* by_code, std::vector<int>* starts, Reads& whole, int depth) {
    if (w < 1 || w > max_work_items || depth > max_work_items || wrktab.cdwork[w] != ITEM_ELEMENTWISE) return false;
    const int ncodes = wrktab.ncwork[w];
    if (ncodes < 2 || ncodes > max_codes) return false;
    std::vector<Reads> stack;
    std::vector<int> stack_start;
    if (by_code != nullptr) by_code->assign(static_cast<std::size_t>(ncodes + 1), Reads{});
    if (starts != nullptr) starts->assign(static_cast<std::size_t>(ncodes + 1), 0);
    for (int c = 1; c <= ncodes; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        Reads r;
        int operands = 0;
        switch (code.kind) {
            case TOKEN_CONSTANT:
            case TOKEN_IMMEDIATE: break;
            case TOKEN_NUMVAR:
                if (code.count > 0) return false;
                if (scalar_slot(code.value)) {
                    r.scalars.push_back(code.value);
                } else if (array_slot(code.value)) {
                    r.arrays.push_back(code.value);
                    r.varying = true;
                } else {
                    return false;
                }
                break;
            case TOKEN_WORKITEM:
                if (code.count > 0 || code.value >= w || !item_reads(code.value, nullptr, nullptr, r, depth + 1))
                    return false;
                r.varying = r.varying || wrktab.ndwork[code.value] > 0;
                break;
            case TOKEN_OPERATOR:
                if (code.count < 1 || code.count > 2) return false;
                operands = code.count;
                break;
            case TOKEN_FUNCTION:
                if (!is_plain_function(code.value)) return false;
                operands = code.count % 100;
                r.function = true;
                break;
            case TOKEN_INTRINSIC:
                // Only the store that ends the item.
                if (code.value != INTRINSIC_STORE || c != ncodes || stack.size() != 1) return false;
                whole.add(stack.back());
                return true;
            default: return false;
        }
        if (operands < 0 || static_cast<std::size_t>(operands) > stack.size()) return false;
        int start = c;
        for (int k = 0; k < operands; ++k) {
            r.add(stack.back());
            start = stack_start.back();
            stack.pop_back();
            stack_start.pop_back();
        }
        if (by_code != nullptr) (*by_code)[static_cast<std::size_t>(c)] = r;
        if (starts != nullptr) (*starts)[static_cast<std::size_t>(c)] = start;
        stack.push_back(std::move(r));
        stack_start.push_back(start);
    }
    return false;  // no store
}

// The parts of item w worth keeping: an operand with a function, of a code of several
// operands, that reads fewer scalars than that code (a sibling reads one that it does not).
void choose_parts(int w, ItemParts& item) {
    std::vector<Reads> reads;
    std::vector<int> starts;
    Reads whole;
    if (!item_reads(w, &reads, &starts, whole, 0)) return;
    for (const int slot : whole.arrays) item.arrays.push_back(ArrayCopy{slot, 0, {}, {}});
    const int ncodes = wrktab.ncwork[w];
    std::vector<int> ends;  // the code whose value is each stack entry
    for (int c = 1; c <= ncodes && item.kept.parts.size() < most_parts; ++c) {
        const ExprCode& code = wrktab.icwork[w][c];
        const int operands = code.kind == TOKEN_OPERATOR ? code.count : code.kind == TOKEN_FUNCTION ? code.count % 100 : 0;
        if (code.kind == TOKEN_INTRINSIC) break;
        std::vector<int> children(ends.end() - operands, ends.end());
        ends.resize(ends.size() - static_cast<std::size_t>(operands));
        ends.push_back(c);
        if (operands < 2) continue;
        const Reads& parent = reads[static_cast<std::size_t>(c)];
        for (const int child : children) {
            const Reads& r = reads[static_cast<std::size_t>(child)];
            const int first = starts[static_cast<std::size_t>(child)];
            if (!r.varying || !r.function || r.scalars.size() >= parent.scalars.size() || first == child) continue;
            KeptPart part;
            part.first = first;
            part.last = child;
            part.scalars = r.scalars;
            item.kept.parts.push_back(std::move(part));
        }
    }
}

bool scalars_same(const KeptPart& part) {
    for (std::size_t i = 0; i < part.scalars.size(); ++i) {
        if (!scalar_slot(part.scalars[i])) return false;
        const double now = scalar_value(numeric_entry(part.scalars[i]).data);
        if (std::memcmp(&now, &part.scalar_values[i], sizeof now) != 0) return false;
    }
    return true;
}

// The variables read have the kinds they had when the parts were chosen.
bool reads_still_valid(const ItemParts& item) {
    for (const KeptPart& part : item.kept.parts)
        if (!std::all_of(part.scalars.begin(), part.scalars.end(), scalar_slot)) return false;
    return std::all_of(item.arrays.begin(), item.arrays.end(), [](const ArrayCopy& a) { return array_slot(a.slot); });
}

}  // namespace

void excalx_keep_parts(bool on) { kept_state.on = on; }

bool keeping_parts() { return kept_state.on && !plain_path(); }

void excalx_forget_parts() {
    kept_state.on = false;
    kept_state.items = {};
}

KeptParts* prepare_kept_parts(int w, std::int64_t total, const std::array<std::int64_t, 4>& iloop) {
    if (!keeping_parts() || engine_loops.any || total < 1 || w < 1 || w > max_work_items) return nullptr;
    if (kept_state.items.size() <= static_cast<std::size_t>(w)) kept_state.items.resize(static_cast<std::size_t>(w) + 1);
    ItemParts& item = kept_state.items[static_cast<std::size_t>(w)];
    const int ncodes = wrktab.ncwork[w];
    const bool same_codes = ncodes >= 0 && ncodes <= max_codes && item.conversion == wrktab_conversion &&
                            std::equal(item.codes.begin(), item.codes.end(), wrktab.icwork[w].begin() + 1,
                                       wrktab.icwork[w].begin() + 1 + ncodes) &&
                            item.codes.size() == static_cast<std::size_t>(ncodes);
    if (!same_codes) {
        item = ItemParts{};
        item.conversion = wrktab_conversion;
        if (ncodes >= 0 && ncodes <= max_codes)
            item.codes.assign(wrktab.icwork[w].begin() + 1, wrktab.icwork[w].begin() + 1 + ncodes);
        choose_parts(w, item);
    }
    if (!reads_still_valid(item)) {
        // A variable changed its kind: the parts are chosen again.
        item.codes.clear();
        item.conversion = 0;
        return nullptr;
    }
    if (item.kept.parts.empty()) return nullptr;
    if (item.total != total || item.iloop != iloop) {
        const auto room = static_cast<std::size_t>(most_kept_values / total);
        if (item.kept.parts.size() > room) item.kept.parts.resize(room);
        if (room == 0) return nullptr;
        item.total = total;
        item.iloop = iloop;
        for (KeptPart& part : item.kept.parts) {
            part.filled = false;
            part.values.resize(static_cast<std::size_t>(total));
        }
    }
    item.arrays_same = std::all_of(item.arrays.begin(), item.arrays.end(), [](const ArrayCopy& a) { return a.same_as_now(); });
    KeptParts& kept = item.kept;
    kept.marks.assign(static_cast<std::size_t>(ncodes + 1), 0);
    for (KeptPart& part : kept.parts) {
        part.use = part.filled && item.arrays_same && scalars_same(part);
        part.fill = false;
        if (part.use) kept.marks[static_cast<std::size_t>(part.first)] |= 1;
    }
    // A part is computed when its codes run: when no used part holds it.
    for (KeptPart& part : kept.parts) {
        part.fill = !part.use && std::none_of(kept.parts.begin(), kept.parts.end(), [&](const KeptPart& p) {
            return p.use && p.first <= part.first && part.last <= p.last;
        });
        if (part.fill) kept.marks[static_cast<std::size_t>(part.last)] |= 2;
    }
    // The values a part's computed values belong to.
    if (!item.arrays_same) {
        for (ArrayCopy& a : item.arrays) {
            if (!a.take()) {
                item.kept.parts.clear();  // too long to compare at every call: keep nothing
                return nullptr;
            }
        }
        item.arrays_same = true;
    }
    for (KeptPart& part : kept.parts) {
        if (!part.fill) continue;
        part.filled = false;
        part.scalar_values.resize(part.scalars.size());
        for (std::size_t i = 0; i < part.scalars.size(); ++i)
            part.scalar_values[i] = scalar_value(numeric_entry(part.scalars[i]).data);
    }
    return &kept;
}

void finish_kept_parts(KeptParts& kept, int status) {
    for (KeptPart& part : kept.parts) {
        if (part.fill) part.filled = status == 0;
        else if (!part.use) part.filled = false;
        part.use = false;
        part.fill = false;
    }
    std::fill(kept.marks.begin(), kept.marks.end(), 0);
}

const KeptPart& kept_part_at(const KeptParts& kept, int c) {
    const KeptPart* best = nullptr;
    for (const KeptPart& part : kept.parts)
        if (part.use && part.first == c && (best == nullptr || part.last > best->last)) best = &part;
    return *best;
}
