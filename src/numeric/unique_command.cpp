// UNIQUE: drops a point whose independent and dependent values both repeat those of the
// point before it, writing the reduced pair or (\INDICES) the indices of the kept points,
// optionally following a given index vector. Called by the dispatcher through
// numeric_commands.h.
#include "interp/qualifier_registry.h"
#include "numeric/reduction_support.h"
#include "numeric/numeric_commands.h"

#include "core/sysutil.h"
#include "platform/interrupt.h"
#include "eval/expr_records.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "interp/settings.h"
#include "numeric/compiled_expression.h"
#include "numeric/qualifier_matcher.h"
#include "platform/int_conv.h"
#include "store/command_line.h"
#include "store/fetch.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::string_view routine = "UNIQUE";

bool interrupted() { return ctrlc.ctrlc_called != 0; }

// The destructor runs on each return from unique(), after store has handed its temporary arrays to
// put_variable, so no return path needs its own cleanup. The untrap depends on the same flag that
// index_expression tests before it calls lok_e_trap. Copying is deleted because a second guard
// would run the cleanup twice.
struct UniqueExit {
    UniqueExit() = default;
    UniqueExit(const UniqueExit&) = delete;
    UniqueExit& operator=(const UniqueExit&) = delete;
    ~UniqueExit() {
        delete_temp_space();
        if (miscellaneous.trap) lok_e_untrap();
    }
};

// An output destination as get_output_variable parsed it, kept until store passes the name and
// index specs to put_variable. Parsing and storing are separate so that a bad output name is
// reported before the data is reduced.
struct Target {
    std::string name;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
};

// The name is read from parsed_name() straight after its own field is parsed, before a second
// target can be parsed. The echo grows only on success, in field order.
int parse_target(int field, std::string_view missing, Target& t, std::string& echo) {
    if (store_cmd::field_type(field) != field_text) {
        error_message(routine, missing);
        return 1;
    }
    int index = 0;
    int ier = 0;
    get_output_variable(store_cmd::field(field), index, t.ngroups, t.spec1, t.spec2, t.spec3, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    t.name = store_cmd::parsed_name();
    echo += " " + t.name;
    return 0;
}

// Copies of both input vectors, which reduce and repeats index with the same number; unique()
// therefore checks that the lengths are equal before calling reduce. The names serve only the text
// that report prints.
struct Data {
    std::vector<double> x;
    std::vector<double> y;
    std::string xname;
    std::string yname;
    bool messages = true;
};

// Point j (1-based) repeats point i.
bool repeats(const Data& d, int i, int j) {
    // The comparison is exact, with no tolerance, and both coordinates must match. A NaN in either
    // one makes the points differ, so such a point is always kept.
    const auto a = static_cast<std::size_t>(i - 1);
    const auto b = static_cast<std::size_t>(j - 1);
    return d.x[b] == d.x[a] && d.y[b] == d.y[a];
}

// One value is printed for both points, since repeats has already found them equal. For points 3
// and 4 with the value 2, the line begins with the name followed by [3], then the name followed by
// [4], then the value.
void report(const Data& d, int earlier, int dropped) {
    if (!d.messages) return;
    const auto pair = [&](const std::string& name, double value) {
        return name + "[" + std::to_string(earlier) + "] = " + name + "[" + std::to_string(dropped) +
               "] = " + real8_to_char(value);
    };
    rite("adjacent identical points have been found");
    rite(pair(d.xname, d.x[static_cast<std::size_t>(dropped - 1)]));
    rite(pair(d.yname, d.y[static_cast<std::size_t>(dropped - 1)]));
}

// The kept indices along the index list (every point when order is empty). 0, 1 after a
// message, or -1 after an interrupt.
int reduce(const Data& d, const std::vector<double>& order, std::vector<int>& kept) {
    const int n = static_cast<int>(d.x.size());
    const int count = order.empty() ? n : static_cast<int>(order.size());
    kept.reserve(static_cast<std::size_t>(count));
    for (int k = 1; k <= count; ++k) {
        if (interrupted()) return -1;
        // List values are doubles and become 1-based integers before the range checks, which must
        // come before repeats uses j as a subscript. A bad index ends the whole command: the
        // points gathered so far are discarded because unique() returns before storing.
        const int j = order.empty() ? k : saturated_int(order[static_cast<std::size_t>(k - 1)]);
        if (j < 1) {
            error_message(routine, "index < 1");
            return 1;
        }
        if (j > n) {
            error_message(routine, "index > input vector length");
            return 1;
        }
        // The plain reduction compares with the point before; the indexed one with the last
        // kept point, which in the plain case is the same point whenever one is kept.
        const int previous = kept.empty() ? 0 : (order.empty() ? k - 1 : kept.back());
        // The first point has no predecessor (previous is 0), so it is always kept. With x =
        // 1,1,1,2 and a constant y, points 2 and 3 are dropped and kept becomes 1,4. Only
        // neighbours are compared: an index list 1,2,1 keeps all three entries when points 1 and 2
        // differ.
        if (previous > 0 && repeats(d, previous, j)) {
            report(d, previous, j);
            continue;
        }
        kept.push_back(j);
    }
    return 0;
}

// At least one element is requested even when values is empty, while the length given to
// put_variable stays the true n. The temporary array must last until put_variable returns; the
// exit guard gives it back later.
int store(const Target& t, const std::vector<double>& values, std::string_view echo) {
    std::int32_t address = 0;
    const auto n = static_cast<std::int32_t>(values.size());
    if (get_temp_space(address, std::max(n, 1), 8) != 0) return 1;
    std::copy(values.begin(), values.end(), r8_ptr(address));
    return put_variable(t.name, t.ngroups, t.spec1, t.spec2, t.spec3, 1, 0.0, address, n, 0, 0, echo, routine);
}

// Fills order from the optional index expression. The trap is set before compiling, so it covers
// both compilation and evaluation.
int index_expression(std::string_view text, std::vector<double>& order) {
    if (miscellaneous.trap && lok_e_trap()) {
        error_message(routine, "arithmetic exception");
        put_sysmsg(0);
        return 1;
    }
    numeric::CompiledExpression f;
    numeric::EvaluatedValue v;
    // Evaluation is attempted only when compilation succeeded, and both failures report through
    // the same experr record. The lengths used for the two detail lines are limited to 3000
    // characters, and those lines appear only when errptr is positive.
    if (f.compile(text) != 0 || f.evaluate(v) != 0) {
        error_message(routine, experr.errmes.trimmed());
        if (experr.errptr > 0) {
            rite(experr.expbuf.view().substr(0, static_cast<std::size_t>(std::clamp(experr.lexpbuf, 0, 3000))));
            rite(experr.errbuf.view().substr(0, static_cast<std::size_t>(std::min(experr.errptr, 3000))));
        }
        return 1;
    }
    if (v.nd != 1) {
        numeric::release(v);
        error_message(routine, "expression must result in a vector");
        return 1;
    }
    // The values must be copied before release gives the evaluated array back; from here on order
    // owns them.
    order.assign(r8_ptr(v.address), r8_ptr(v.address) + v.n1);
    numeric::release(v);
    return 0;
}

struct UniqueOptions {
    bool messages = true;
    bool indices = false;
};
// Each entry pairs a qualifier with the member it sets and the value it gives, so a new switch
// needs a member in UniqueOptions and an entry here. The same table is used for registration and
// for parsing in unique().
constexpr std::array<numeric::SwitchKeyword<UniqueOptions>, 4> unique_switches{{
    {"MESSAGES", &UniqueOptions::messages, true},
    {"NOMESSAGES", &UniqueOptions::messages, false},
    {"INDICES", &UniqueOptions::indices, true},
    {"NOINDICES", &UniqueOptions::indices, false},
}};
const QualifierRegistration unique_registered{"UNIQUE", unique_switches};

}  // namespace

int unique() {
    UniqueExit exit_guard;
    Data d;
    UniqueOptions options;
    std::string echo = "UNIQUE";
    options.messages = d.messages;
    numeric::read_switch_qualifiers(routine, unique_switches, options, echo);
    d.messages = options.messages;
    const bool indices = options.indices;
    // The inputs are held as separate copies, so an output may have the same name as an input
    // without disturbing the reduction.
    if (numeric::reduce::fetch_vector_copy(routine, 2, "independent data vector", d.x, echo) != 0) return 1;
    if (numeric::reduce::fetch_vector_copy(routine, 3, "dependent data vector", d.y, echo) != 0) return 1;
    d.xname = store_cmd::field(2);
    d.yname = store_cmd::field(3);
    if (d.x.size() != d.y.size()) {
        error_message(routine, "input vector lengths not equal");
        return 1;
    }
    Target first;
    if (parse_target(4, indices ? "expecting output index vector" : "expecting output independent vector", first,
                     echo) != 0)
        return 1;
    Target second;
    std::vector<double> order;
    // Field 5 changes meaning with the mode: normally it is the required second output, but with
    // INDICES it is an optional index expression, and order stays empty when the field is absent.
    if (!indices) {
        if (parse_target(5, "no output dependent vector", second, echo) != 0) return 1;
    } else if (store_cmd::field_type(5) != field_empty) {
        const std::string text = store_cmd::field(5);
        echo += " " + text;
        if (index_expression(text, order) != 0) return 1;
    }
    store_cmd::set_echo_line(echo);
    std::vector<int> kept;
    const int rc = reduce(d, order, kept);
    if (rc < 0) return 0;  // interrupted: nothing is stored
    if (rc != 0) return 1;
    std::vector<double> a;
    std::vector<double> b;
    // For x = 1,1,2 and y = 4,4,4, kept is 1,3. INDICES stores those 1-based numbers, while the
    // normal mode stores 1,2 and 4,4.
    for (const int j : kept) {
        if (indices) {
            a.push_back(j);
        } else {
            a.push_back(d.x[static_cast<std::size_t>(j - 1)]);
            b.push_back(d.y[static_cast<std::size_t>(j - 1)]);
        }
    }
    if (store(first, a, echo) != 0) return 1;
    if (!indices && store(second, b, echo) != 0) return 1;
    write_stack_line(echo);
    return 0;
}
