// The numeric variable table: whole and element stores of scalars, vectors and matrices,
// adoption of temporary results, histories, table growth, deletion, and refusals that must
// leave existing variables intact.
#include "store/numeric_table.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "interp/settings.h"
#include "platform/interrupt.h"
#include "store/store_init.h"
#include "store/temp_space.h"
#include "store/text_table.h"
#include "store_test_support.h"

using store_test::output_of;

namespace {

using store_test::data;
using store_test::none;
using store_test::var;

IndexSpec one(std::int32_t index) { return {0, index, 0, 0}; }
IndexSpec list(const std::vector<std::int32_t>& indices) {
    return {1, 0, store_test::temp_ints(indices), static_cast<std::int32_t>(indices.size())};
}

class NumericTable : public store_test::StoreTest {
protected:
    void configure() override {
        miscellaneous.history_flag = true;
        miscellaneous.append = false;
    }

    static int scalar(std::string_view name, double value, std::string_view line = "line") {
        return store_test::put_scalar(name, value, line);
    }
    static int vector(std::string_view name, const std::vector<double>& values, int order = 0,
                      std::string_view line = "line") {
        return store_test::put_vector(name, values, order, line);
    }
    static int matrix(std::string_view name, int rows, int cols, const std::vector<double>& by_columns) {
        return store_test::put_matrix(name, rows, cols, by_columns);
    }
    static int element(std::string_view name, const IndexSpec& row, double value) {
        return put_variable(name, 1, row, none, none, 0, value, 0, 0, 0, 0, "line", "TEST");
    }
    static std::vector<std::string> history(std::string_view name) {
        const numeric_variable_entry& e = var(name);
        std::vector<std::string> lines;
        std::int64_t at = 0;
        for (int i = 1; i <= e.history_lines; ++i) {
            const std::int32_t length = i4d(std::int64_t{e.history_lengths} + i);
            lines.emplace_back(l1_ptr(e.history_text) + at, static_cast<std::size_t>(length));
            at += length;
        }
        EXPECT_EQ(at, e.history_chars);
        return lines;
    }
};

TEST_F(NumericTable, FirstTablesHoldPiAndE) {
    const NumericVariables& nv = numeric_variables;
    EXPECT_EQ(nv.varnum, 2);
    EXPECT_EQ(nv.varmax, 2);
    EXPECT_EQ(nv.nscal, 2);
    EXPECT_EQ(nv.tscal, 64);
    EXPECT_EQ(nv.varalc, 512);
    EXPECT_EQ(find_numeric_variable("PI"), 1);
    EXPECT_EQ(find_numeric_variable("E"), 2);
    for (const auto& [name, value] : {std::pair{"PI", 3.141592653589793}, std::pair{"E", 2.718281828459045}}) {
        const numeric_variable_entry& e = var(name);
        EXPECT_EQ(e.kind, kind_scalar);
        EXPECT_EQ(e.status, status_fixed);
        EXPECT_EQ(scalar_value(e.data), value);
        EXPECT_EQ(history(name), std::vector<std::string>{"pre-defined constant"});
    }
    EXPECT_EQ(text_variables.tvarnum, 0);
}

TEST_F(NumericTable, ElementStoresMakeAndWidenVectors) {
    ASSERT_EQ(element("X", one(5), 1), 0);
    EXPECT_EQ(var("X").kind, kind_vector);
    EXPECT_EQ(var("X").low1, 5);
    EXPECT_EQ(var("X").high1, 5);
    EXPECT_EQ(data("X"), std::vector<double>{1});
    ASSERT_EQ(element("X", one(1), 2), 0);
    EXPECT_EQ(var("X").low1, 1);
    EXPECT_EQ(var("X").size1, 5);
    EXPECT_EQ(data("X"), (std::vector<double>{2, 0, 0, 0, 1}));

    ASSERT_EQ(vector("Y", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, -1), 0);
    EXPECT_EQ(var("Y").status, -1);
    ASSERT_EQ(element("Y", one(3), 7), 0);
    EXPECT_EQ(var("Y").size1, 10);
    EXPECT_EQ(var("Y").status, 0);  // any element store forgets the order
    EXPECT_EQ(data("Y")[2], 7);

    // A list gets a scalar everywhere, or a value's elements in order.
    ASSERT_EQ(element("Y", list({9, 1}), -1), 0);
    EXPECT_EQ(data("Y")[0], -1);
    EXPECT_EQ(data("Y")[8], -1);
    const std::int32_t v = store_test::temp_reals({20, 40, 60});
    ASSERT_EQ(put_variable("Y", 1, list({2, 4}), none, none, 1, 0, v, 3, 0, 0, "line", "TEST"), 0);
    EXPECT_EQ(data("Y"), (std::vector<double>{-1, 20, 7, 40, 5, 6, 7, 8, -1, 10}));
}

// A far element grows the vector over zeros the pool never writes; in space used before, the
// zeros are given back to the system, and read as zeros all the same. A key pressed before
// the store began does not stop it: READ stores the records it kept after the key.
TEST_F(NumericTable, FarElementsGrowOverZerosAndAKeyPressedBeforeDoesNotStopTheStore) {
    constexpr std::int32_t far = 3'000'000;
    for (const bool key_pressed : {false, true}) {
        SCOPED_TRACE(key_pressed);
        ASSERT_EQ(vector("G", {1, 2, 3}), 0);
        ctrlc.ctrlc_called = key_pressed ? 1 : 0;
        const int status = element("G", one(far), 9);
        ctrlc.ctrlc_called = 0;
        ASSERT_EQ(status, 0);
        const std::vector<double> g = data("G");
        ASSERT_EQ(g.size(), static_cast<std::size_t>(far));
        EXPECT_EQ((std::vector<double>(g.begin(), g.begin() + 4)), (std::vector<double>{1, 2, 3, 0}));
        EXPECT_EQ(g.back(), 9);
        double sum = 0;
        for (const double x : g) sum += x;
        EXPECT_EQ(sum, 15);
        ASSERT_EQ(delete_variable(find_numeric_variable("G")), 0);
    }
}

// Growing a variable an element at a time, in any direction and in turns of directions, moves
// its array only now and then: the pool keeps room with it on every side it has grown on (for
// a matrix grown by rows, between its columns). An element stays where it is until the array
// moves. Every element read back, where it lies (as the evaluator reads elements) and whole
// (its columns closed up first), holds what was stored, and every element never stored is 0.
TEST_F(NumericTable, GrowingAnElementAtATimeInAnyDirectionMovesTheArrayOnlyNowAndThen) {
    struct Step {
        int r, c;
    };
    using Steps = std::function<std::vector<Step>()>;
    const auto square = [](int n, int sr, int sc, bool rows_first) {
        std::vector<Step> steps;
        for (int outer = 1; outer <= n; ++outer) {
            for (int inner = 1; inner <= n; ++inner) {
                const int r = rows_first ? outer : inner;
                const int c = rows_first ? inner : outer;
                steps.push_back({sr * r, sc * c});
            }
        }
        return steps;
    };
    const auto grid = [](int rows, int cols, int sr, int sc, bool by_rows) {
        std::vector<Step> steps;
        for (int outer = 1; outer <= (by_rows ? rows : cols); ++outer)
            for (int inner = 1; inner <= (by_rows ? cols : rows); ++inner)
                steps.push_back(by_rows ? Step{sr * outer, sc * inner} : Step{sr * inner, sc * outer});
        return steps;
    };
    struct Case {
        const char* what;
        bool matrix;
        Steps steps;
    };
    const Case cases[] = {
        {"vector upward", false, [] { std::vector<Step> s; for (int i = 1; i <= 20000; ++i) s.push_back({i, 1}); return s; }},
        {"vector downward", false, [] { std::vector<Step> s; for (int i = 0; i >= -19999; --i) s.push_back({i, 1}); return s; }},
        {"vector both ways in turn", false,
         [] { std::vector<Step> s; for (int i = 1; i <= 10000; ++i) s.insert(s.end(), {{i, 1}, {1 - i, 1}}); return s; }},
        {"matrix by columns", true, [&] { return grid(7, 300, 1, 1, false); }},
        {"matrix by rows", true, [&] { return grid(3000, 3, 1, 1, true); }},
        {"matrix by rows downward", true, [&] { return grid(3000, 3, -1, 1, true); }},
        {"matrix by columns to the left", true, [&] { return grid(7, 300, 1, -1, false); }},
        // A row, then a column, then the next row...: both ways in turn.
        {"matrix by rows and columns in turn", true, [&] { return square(60, 1, 1, true); }},
        {"matrix down and to the left in turn", true, [&] { return square(60, -1, -1, false); }},
        {"matrix along its diagonal", true,
         [] { std::vector<Step> s; for (int i = 1; i <= 300; ++i) s.push_back({i, i}); return s; }},
    };
    const auto value = [](const Step& s) { return s.r + 100000.0 * s.c; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::vector<Step> steps = k.steps();
        const std::string name = k.matrix ? "M" : "V";
        int moves = 0;
        const auto address_of_first = [&] {
            const numeric_variable_entry& e = var(name);
            return std::int64_t{e.data} + (steps[0].r - e.low1) + numeric_lead(e) * (k.matrix ? steps[0].c - e.low2 : 0);
        };
        std::int64_t at = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            ASSERT_EQ(k.matrix ? put_variable(name, 2, one(s.r), one(s.c), none, 0, value(s), 0, 0, 0, 0, "l", "TEST")
                               : element(name, one(s.r), value(s)),
                      0);
            const std::int64_t now = address_of_first();
            moves += i > 0 && now != at ? 1 : 0;
            at = now;
        }
        EXPECT_LE(moves, 40);
        const numeric_variable_entry& e = var(name);
        std::map<std::pair<int, int>, double> stored;
        for (const Step& s : steps) stored[{s.r, s.c}] = value(s);
        const auto expected = [&](int r, int c) {
            const auto it = stored.find({r, c});
            return it == stored.end() ? 0.0 : it->second;
        };
        const int lo2 = k.matrix ? e.low2 : 1;
        const int hi2 = k.matrix ? e.high2 : 1;
        const std::int64_t lead = numeric_lead(e);
        for (int c = lo2; c <= hi2; ++c)
            for (int r = e.low1; r <= e.high1; ++r)
                ASSERT_EQ(r8_ptr(e.data)[(r - e.low1) + lead * (c - lo2)], expected(r, c)) << r << "," << c;
        const std::vector<double> whole = store_test::data(name);
        ASSERT_EQ(whole.size(), static_cast<std::size_t>(e.size1) * (hi2 - lo2 + 1));
        for (int c = lo2; c <= hi2; ++c)
            for (int r = e.low1; r <= e.high1; ++r)
                ASSERT_EQ(whole[static_cast<std::size_t>((r - e.low1) + std::int64_t{e.size1} * (c - lo2))], expected(r, c))
                    << r << "," << c;
        EXPECT_EQ(numeric_lead(e), e.size1);  // read whole, its columns lie together
        ASSERT_EQ(delete_variable(find_numeric_variable(name)), 0);
    }
}

// The interrupt key once the calling thread has spent `cpu` of CPU time from now: a timer of
// its CPU clock raises SIGINT, whose handler sets the flag as the program's does. CPU time,
// not the clock: a loaded machine delays the key, not the work done before it.
class KeyAfterWork {
public:
    explicit KeyAfterWork(std::chrono::microseconds cpu) {
        struct sigaction key{};
        key.sa_handler = ctrlc_handler;
        sigemptyset(&key.sa_mask);
        sigaction(SIGINT, &key, &before_);
        sigevent ev{};
        ev.sigev_notify = SIGEV_SIGNAL;
        ev.sigev_signo = SIGINT;
        EXPECT_EQ(timer_create(CLOCK_THREAD_CPUTIME_ID, &ev, &timer_), 0);
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(cpu.count() / 1000000);
        when.it_value.tv_nsec = static_cast<long>(cpu.count() % 1000000) * 1000;
        EXPECT_EQ(timer_settime(timer_, 0, &when, nullptr), 0);
    }
    KeyAfterWork(const KeyAfterWork&) = delete;
    KeyAfterWork& operator=(const KeyAfterWork&) = delete;
    ~KeyAfterWork() {
        timer_delete(timer_);
        // A key raised but not yet taken is taken here, not by the action put back.
        sigset_t only;
        sigset_t was;
        sigemptyset(&only);
        sigaddset(&only, SIGINT);
        pthread_sigmask(SIG_BLOCK, &only, &was);
        const timespec now{};
        while (sigtimedwait(&only, nullptr, &now) == SIGINT) {
        }
        sigaction(SIGINT, &before_, nullptr);
        pthread_sigmask(SIG_SETMASK, &was, nullptr);
        ctrlc.ctrlc_called = 0;
    }

private:
    struct sigaction before_{};
    timer_t timer_{};
};

// The interrupt key while a matrix grows by rows, where it lies (upward, into the room it has)
// and into a new array (downward, where it has none), leaves it as it was: its bounds, every
// element, and zeros in the room, which the next growth finds. The store writes 10 million
// elements (5,000 new rows and 2,000 column entries, the columns listed over and over); the
// key comes after a quarter of a millisecond of CPU time and after more, until it has cut the
// store; a store it did not cut is whole.
TEST_F(NumericTable, TheInterruptKeyWhileAMatrixGrowsLeavesItAsItWas) {
    constexpr int n = 20000;
    constexpr int added = 5000;
    std::vector<double> values;
    for (int c = 1; c <= 2; ++c)
        for (int r = 1; r <= n; ++r) values.push_back(r + 100000.0 * c);
    std::vector<std::int32_t> columns;
    for (int i = 0; i < 2000; ++i) columns.push_back(1 + i % 2);
    struct Case {
        const char* what;
        int first;  // the new rows: first, first + step, ...
        int step;
    };
    for (const Case& k : {Case{"upward, where it lies", n + 2, 1}, Case{"downward, into a new array", 0, -1}}) {
        SCOPED_TRACE(k.what);
        std::vector<std::int32_t> rows;
        for (int i = 0; i < added; ++i) rows.push_back(k.first + k.step * i);
        const auto expect_as_it_was = [&] {
            const numeric_variable_entry& e = var("M");
            ASSERT_EQ(e.low1, 1);
            ASSERT_EQ(e.high1, n + 1);
            ASSERT_EQ(e.high2, 2);
            const std::int64_t lead = numeric_lead(e);
            for (int c = 1; c <= 2; ++c)
                for (int r = 1; r <= n; ++r) ASSERT_EQ(r8_ptr(e.data)[(r - 1) + lead * (c - 1)], r + 100000.0 * c);
            EXPECT_EQ(r8_ptr(e.data)[n], 7);
            EXPECT_EQ(r8_ptr(e.data)[n + lead], 0);
        };
        int cut = 0;
        for (std::chrono::microseconds cpu{250}; cut == 0 && cpu <= std::chrono::seconds(2); cpu *= 2) {
            ASSERT_EQ(matrix("M", n, 2, values), 0);
            ASSERT_EQ(put_variable("M", 2, one(n + 1), one(1), none, 0, 7, 0, 0, 0, 0, "l", "TEST"), 0);  // room above
            int status = 0;
            const std::string out = output_of([&] {
                KeyAfterWork key(cpu);
                status = put_variable("M", 2, list(rows), list(columns), none, 0, 5, 0, 0, 0, 0, "l", "TEST");
            });
            if (status != 0) {
                ++cut;
                EXPECT_NE(out.find("interrupted, M left as it was"), std::string::npos) << out;
                expect_as_it_was();
                // The rows the store had begun are zeros again.
                const int next = k.step > 0 ? n + 2 : 0;
                ASSERT_EQ(put_variable("M", 2, one(next), one(2), none, 0, 9, 0, 0, 0, 0, "l", "TEST"), 0);
                const numeric_variable_entry& e = var("M");
                EXPECT_EQ(r8_ptr(e.data)[(next - e.low1)], 0);
                EXPECT_EQ(r8_ptr(e.data)[(next - e.low1) + numeric_lead(e)], 9);
            } else {
                const numeric_variable_entry& e = var("M");
                EXPECT_EQ(e.size1, n + 1 + added);
                const std::vector<double> m = store_test::data("M");
                for (const std::int32_t r : rows)
                    for (int c = 1; c <= 2; ++c) ASSERT_EQ(m[static_cast<std::size_t>((r - e.low1) + e.size1 * (c - 1))], 5);
                EXPECT_EQ(m[static_cast<std::size_t>((n - e.low1) + e.size1)], 100000.0 * 2 + n);
            }
            ASSERT_EQ(delete_variable(find_numeric_variable("M")), 0);
        }
        EXPECT_EQ(cut, 1);
    }
}

TEST_F(NumericTable, MatrixValuesFillTargetsInColumnOrder) {
    ASSERT_EQ(vector("V", {0, 0, 0, 0, 0}), 0);
    const std::int32_t m = store_test::temp_reals({1, 2, 3, 4, 5, 6});  // 2 by 3
    ASSERT_EQ(put_variable("V", 1, list({1, 2, 3, 4}), none, none, 2, 0, m, 2, 3, 0, "line", "TEST"), 0);
    EXPECT_EQ(data("V"), (std::vector<double>{1, 2, 3, 4, 0}));

    // Element stores of a new matrix, then a widening that keeps old elements in place.
    ASSERT_EQ(put_variable("M", 2, one(2), one(3), none, 0, 5, 0, 0, 0, 0, "line", "TEST"), 0);
    EXPECT_EQ(var("M").kind, kind_matrix);
    EXPECT_EQ(data("M"), std::vector<double>{5});
    const std::int32_t vals = store_test::temp_reals({1, 2, 3, 4, 9});
    ASSERT_EQ(put_variable("M", 2, list({1, 2}), list({1, 2}), none, 1, 0, vals, 5, 0, 0, "line", "TEST"), 0);
    const numeric_variable_entry& e = var("M");
    EXPECT_EQ(e.low1, 1);
    EXPECT_EQ(e.high1, 2);
    EXPECT_EQ(e.low2, 1);
    EXPECT_EQ(e.high2, 3);
    // Rows fastest: (1,1)=1 (2,1)=2 (1,2)=3 (2,2)=4; (2,3) kept its 5.
    EXPECT_EQ(data("M"), (std::vector<double>{1, 2, 3, 4, 0, 5}));

    ASSERT_EQ(matrix("W", 2, 2, {1, 2, 3, 4}), 0);
    EXPECT_EQ(var("W").size2, 2);
    const std::int32_t col = store_test::temp_reals({7, 8});
    ASSERT_EQ(put_variable("W", 2, list({1, 2}), one(2), none, 1, 0, col, 2, 0, 0, "line", "TEST"), 0);
    EXPECT_EQ(data("W"), (std::vector<double>{1, 2, 7, 8}));
}

TEST_F(NumericTable, WholeResultsAreAdoptedWhenListedAndCopiedOtherwise) {
    const std::int32_t listed = store_test::temp_reals({1, 2, 3});
    const int before = orvanda_temp_space.isave;
    ASSERT_EQ(put_variable("A", 0, none, none, none, 1, 0, listed, 3, 0, 0, "line", "TEST"), 0);
    EXPECT_EQ(var("A").data, listed);
    EXPECT_EQ(orvanda_temp_space.isave, before - 1);
    delete_temp_space();
    EXPECT_EQ(data("A"), (std::vector<double>{1, 2, 3}));

    ASSERT_EQ(put_variable("B", 0, none, none, none, 1, 0, var("A").data, 2, 0, 0, "line", "TEST"), 0);
    EXPECT_NE(var("B").data, var("A").data);
    EXPECT_EQ(data("B"), (std::vector<double>{1, 2}));
}

TEST_F(NumericTable, HistoriesAreKeptNewestFirstUpToTheMaximum) {
    ASSERT_EQ(scalar("S", 1, "one"), 0);
    ASSERT_EQ(scalar("S", 2, "two"), 0);
    EXPECT_EQ(history("S"), (std::vector<std::string>{"two", "one"}));
    ASSERT_EQ(vector("S", {1}, 0, "vec"), 0);  // another kind: the history starts again
    EXPECT_EQ(history("S"), std::vector<std::string>{"vec"});

    for (const char* line : {"l2", "l3", "l4", "l5"}) ASSERT_EQ(element("S", one(1), 0), 0) << line;
    ASSERT_EQ(var("S").history_lines, 5);
    ASSERT_EQ(vector("S", {1, 2}, 0, "newest"), 0);  // same kind: history carried, oldest dropped
    const std::vector<std::string> h = history("S");
    ASSERT_EQ(h.size(), 5u);
    EXPECT_EQ(h.front(), "newest");
    EXPECT_EQ(h.back(), "line");

    miscellaneous.history_max = 2;  // lowering the maximum does not trim
    ASSERT_EQ(vector("S", {3}, 0, "after"), 0);
    EXPECT_EQ(history("S").size(), 5u);
    EXPECT_EQ(history("S").front(), "after");

    miscellaneous.history_flag = false;
    ASSERT_EQ(scalar("PI", 3, "ignored"), 0);
    EXPECT_EQ(history("PI"), std::vector<std::string>{"pre-defined constant"});
    ASSERT_EQ(scalar("NEW", 3, "first"), 0);
    EXPECT_EQ(history("NEW"), std::vector<std::string>{"first"});
}

TEST_F(NumericTable, TablesGrowInStepsAndKeepTheirEntries) {
    for (int i = 0; i < 62; ++i) ASSERT_EQ(scalar("S" + std::to_string(i), i), 0);
    EXPECT_EQ(numeric_variables.tscal, 64);
    ASSERT_EQ(scalar("LAST", -1), 0);  // the 65th scalar
    EXPECT_EQ(numeric_variables.tscal, 128);
    EXPECT_EQ(numeric_variables.nscal, 65);
    for (int i = 0; i < 62; ++i) EXPECT_EQ(scalar_value(var("S" + std::to_string(i)).data), i);
    EXPECT_EQ(scalar_value(var("PI").data), 3.141592653589793);
    EXPECT_EQ(numeric_variables.varalc % 512, 0);
    EXPECT_GE(numeric_variables.varalc, 65 * numeric_variables.varlen);
    EXPECT_EQ(numeric_variables.varnum, 65);
}

TEST_F(NumericTable, DeletionFreesSlotsForReuseLowestFirst) {
    ASSERT_EQ(scalar("A", 1), 0);
    ASSERT_EQ(scalar("B", 2), 0);
    ASSERT_EQ(vector("C", {1, 2}), 0);
    ASSERT_EQ(scalar("D", 4), 0);
    const int slot_b = find_numeric_variable("B");
    const int scalar_b = var("B").data;
    ASSERT_EQ(delete_variable(find_numeric_variable("A")), 0);
    ASSERT_EQ(delete_variable(slot_b), 0);
    EXPECT_EQ(find_numeric_variable("B"), 0);
    ASSERT_EQ(scalar("F", 6), 0);
    EXPECT_EQ(find_numeric_variable("F"), slot_b - 1);  // A's slot, the lowest free one
    ASSERT_EQ(scalar("G", 7), 0);
    EXPECT_EQ(find_numeric_variable("G"), slot_b);
    EXPECT_EQ(var("G").data, scalar_b);

    ASSERT_EQ(delete_variable(-2), 0);  // every scalar
    EXPECT_EQ(numeric_variables.nscal, 0);
    EXPECT_EQ(find_numeric_variable("PI"), 0);
    EXPECT_GT(find_numeric_variable("C"), 0);
    ASSERT_EQ(delete_variable(-1), 0);
    EXPECT_EQ(numeric_variables.varnum, 0);
    EXPECT_EQ(delete_variable(-3), 0);  // not a kind: nothing happens
}

TEST_F(NumericTable, ScalarStatusesAndAppendMode) {
    ASSERT_EQ(scalar("D", 1), 0);
    numeric_entry(find_numeric_variable("D")).status = status_dummy;
    ASSERT_EQ(scalar("D", 2), 0);
    EXPECT_EQ(var("D").status, status_fixed);
    numeric_entry(find_numeric_variable("D")).status = status_vary;
    ASSERT_EQ(scalar("D", 3), 0);
    EXPECT_EQ(var("D").status, status_vary);
    EXPECT_EQ(scalar_value(var("D").data), 3);

    ASSERT_EQ(vector("X", {1, 2}, -1, "made"), 0);
    miscellaneous.append = true;
    ASSERT_EQ(vector("X", {3, 4}, -1, "appended"), 0);
    EXPECT_EQ(data("X"), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(var("X").high1, 4);
    EXPECT_EQ(var("X").status, 0);
    EXPECT_EQ(history("X"), (std::vector<std::string>{"appended", "made"}));
    // Appending a vector to itself reads the values from where they moved.
    ASSERT_EQ(put_variable("X", 0, none, none, none, 1, 0, var("X").data, 4, 0, 0, "self", "TEST"), 0);
    EXPECT_EQ(data("X"), (std::vector<double>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST_F(NumericTable, ANumericStoreReplacesATextVariableOfTheSameName) {
    IndexSpec whole;
    ASSERT_EQ(put_text_variable("T", 0, 0, whole, store_test::temp_text("abc"), 3, "TEST"), 0);
    ASSERT_EQ(find_text_variable("T"), 1);
    ASSERT_EQ(scalar("T", 5), 0);
    EXPECT_EQ(find_text_variable("T"), 0);
    EXPECT_EQ(text_variables.tvarnum, 0);
    EXPECT_EQ(scalar_value(var("T").data), 5);
}

TEST_F(NumericTable, RefusedStoresLeaveTheOldVariableIntact) {
    ASSERT_EQ(vector("X", {1, 2, 3}), 0);
    const int varnum = numeric_variables.varnum;
    struct Case {
        const char* what;
        std::function<int()> store;
        const char* message;
    };
    const Case cases[] = {
        {"index far away", [] { return element("X", one(2'000'000'000), 1); },
         "creating dynamic array space for the data for a vector"},
        {"empty vector", [] { return put_variable("X", 0, none, none, none, 1, 0, 0, 0, 0, 0, "l", "TEST"); },
         "creating dynamic array space for the data for a vector"},
        {"huge matrix", [] { return put_variable("X", 0, none, none, none, 2, 0, 0, 100'000, 100'000, 0, "l", "TEST"); },
         "creating dynamic array space for the data for a matrix"},
        {"index list spanning the whole range", [] { return element("X", list({-2'000'000'000, 2'000'000'000}), 1); },
         "creating dynamic array space for the data for a vector"},
        {"empty index list", [] { return element("X", IndexSpec{1, 0, 0, 0}, 1); }, "invalid index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int status = 0;
        const std::string out = output_of([&] { status = c.store(); });
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(data("X"), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(var("X").kind, kind_vector);
        EXPECT_EQ(numeric_variables.varnum, varnum);
    }
    ASSERT_EQ(put_variable("M", 2, one(1), one(1), none, 0, 4, 0, 0, 0, 0, "l", "TEST"), 0);
    const std::string out = output_of([] {
        EXPECT_EQ(put_variable("M", 2, one(2'000'000'000), one(2'000'000'000), none, 0, 1, 0, 0, 0, 0, "l", "TEST"), 1);
    });
    EXPECT_NE(out.find("creating dynamic array space for the data for a matrix"), std::string::npos) << out;
    EXPECT_EQ(data("M"), std::vector<double>{4});
    // Far indices are fine on their own: one element.
    ASSERT_EQ(element("FAR", one(2'000'000'000), 1), 0);
    EXPECT_EQ(var("FAR").low1, 2'000'000'000);
    EXPECT_EQ(var("FAR").size1, 1);
}

}  // namespace
