// The element interpreter on every core against one core: the same bits for every element
// (NaN and infinities included), the same first failing element and message, the same
// shapes of 2-D and 3-D results; and the worker pool itself under many small runs.
#include "eval_compile_test_support.h"
#include "store_test_support.h"

#include "eval/engine_internal.h"
#include "eval/worker_pool.h"
#include "numeric/compiled_expression.h"
#include "platform/interrupt.h"
#include "store/temp_space.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

using eval_test::CompilerTest;
using eval_test::message;
using eval_test::Value;

constexpr std::int64_t one_core = std::numeric_limits<std::int64_t>::max();

// Every test of this program runs its parallel work on every core, however busy the machine
// is: the threads must race under ThreadSanitizer whatever the load.
const bool every_core = [] {
    worker_pool::follow_load = false;
    return true;
}();

struct Outcome {
    int status = 0;
    Value value;
    std::string message;
};

class EvalParallel : public CompilerTest {
protected:
    void SetUp() override {
        CompilerTest::SetUp();
        saved_ = elementwise_parallel_min;
        const int n = 300000;
        std::vector<double> z(n);
        for (int i = 0; i < n; ++i) z[static_cast<std::size_t>(i)] = -50.0 + 1e-3 * i;
        z[7] = std::numeric_limits<double>::quiet_NaN();
        z[70000] = std::numeric_limits<double>::infinity();
        z[200001] = -std::numeric_limits<double>::infinity();
        make_vector("Z", z);
        // Whole subscripts into V (1..10); one element in a late block is out of range.
        std::vector<double> w(n);
        for (int i = 0; i < n; ++i) w[static_cast<std::size_t>(i)] = 1 + i % 10;
        make_vector("WOK", w);
        w[250000] = 11;
        make_vector("WLATE", w);
        w[150000] = 0;
        make_vector("WMID", w);
        // Whole row numbers of M (3 rows); one out of range before WMID's bad element.
        for (int i = 0; i < n; ++i) w[static_cast<std::size_t>(i)] = 1 + i % 3;
        w[100000] = 4;
        make_vector("WROW", w);
    }
    void TearDown() override {
        elementwise_parallel_min = saved_;
        CompilerTest::TearDown();
    }

    static void make_vector(std::string_view name, const std::vector<double>& values) {
        std::int32_t a = 0;
        ASSERT_EQ(get_temp_space(a, static_cast<std::int64_t>(values.size()), 8), 0);
        std::memcpy(r8_ptr(a), values.data(), values.size() * sizeof(double));
        const IndexSpec none;
        ASSERT_EQ(put_variable(name, 0, none, none, none, 1, 0, a, static_cast<std::int32_t>(values.size()), 0, 0,
                               "test", "TEST"),
                  0);
    }

    static Outcome evaluate(std::string_view expr, std::int64_t parallel_from) {
        elementwise_parallel_min = parallel_from;
        Outcome o;
        o.status = eval_test::evaluate(expr, o.value);
        o.message = o.status == 0 ? "" : message();
        delete_temp_space();
        return o;
    }

private:
    std::int64_t saved_ = 0;
};

TEST_F(EvalParallel, EveryCoreGivesTheBitsOfOne) {
    const char* const cases[] = {
        "SIN(Z)*EXP(-Z/10)+Z**2",          // NaN and infinities pass through every code
        "SQRT(Z)+LOG(Z)-ATAN2(Z,2)",       // NaN made from negative arguments
        "1/Z + Z/0",                       // infinities made
        "V(WOK)*Z+MOD(Z,3)",               // subscripts read by every element
        "V(WLATE)+Z",                      // one late element fails
        "V(WMID)+M(WROW,1)",               // two fail: the earlier one is reported
        "V(WMID)+Z",
        "M*2+1",                           // a small matrix
        "(LOOP(Z(1:100000)*I,I,1:3)+1)*2", // a 2-D result of an item of 300000 elements
        "LOOP(M*I,I,1:3)*2-M(1,1)",        // a 3-D result
        "X*EXP(-(Z-Y)**2/(2*X**2))",       // two items in a row, run as one pass
        "SQRT(Z*Z+1)+(Z+1)(300000:1:-1)",  // the second reads the first out of step
        "V(WOK)+EXP(Z/100)",               // a subscripted read: the items run one by one
    };
    for (const char* expr : cases) {
        const Outcome one = evaluate(expr, one_core);
        const Outcome all = evaluate(expr, 1);
        ASSERT_EQ(one.status, all.status) << expr << ": " << one.message << " / " << all.message;
        EXPECT_EQ(one.message, all.message) << expr;
        if (one.status != 0) continue;
        EXPECT_EQ(one.value.nd, all.value.nd) << expr;
        EXPECT_EQ(one.value.n1, all.value.n1) << expr;
        EXPECT_EQ(one.value.n2, all.value.n2) << expr;
        EXPECT_EQ(one.value.n3, all.value.n3) << expr;
        ASSERT_EQ(one.value.elements.size(), all.value.elements.size()) << expr;
        ASSERT_FALSE(one.value.elements.empty()) << expr;
        EXPECT_EQ(std::memcmp(one.value.elements.data(), all.value.elements.data(),
                              one.value.elements.size() * sizeof(double)),
                  0)
            << expr;
    }
    EXPECT_EQ(evaluate("V(WLATE)+Z", 1).message, "vector subscript > maximum");
    EXPECT_EQ(evaluate("V(WMID)+M(WROW,1)", 1).message, "matrix first subscript > maximum");
    EXPECT_EQ(evaluate("V(WMID)+Z", 1).message, "vector subscript < minimum");
}

// A matrix grown by rows keeps room between its columns: its elements are read where they lie
// on every core, and read whole its columns are closed up first, before the worker threads
// read it.
TEST_F(EvalParallel, AMatrixGrownByRowsIsReadWhereItsColumnsLie) {
    constexpr int rows = 3000;
    const IndexSpec none;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= 3; ++c)
            ASSERT_EQ(put_variable("G", 2, {0, r, 0, 0}, {0, c, 0, 0}, none, 0, r + 1000.0 * c, 0, 0, 0, 0, "test",
                                   "TEST"),
                      0);
    std::vector<double> w(300000);
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = static_cast<double>(1 + i % rows);
    make_vector("WG", w);
    ASSERT_GT(numeric_lead(store_test::var("G")), rows);
    for (const char* expr : {"G(WG,2)*Z", "G(WG,3)-G(WG,1)"}) {
        const Outcome one = evaluate(expr, one_core);
        const Outcome all = evaluate(expr, 1);
        ASSERT_EQ(one.status, 0) << expr << ": " << one.message;
        ASSERT_EQ(all.status, 0) << expr << ": " << all.message;
        ASSERT_EQ(one.value.elements.size(), all.value.elements.size()) << expr;
        EXPECT_EQ(std::memcmp(one.value.elements.data(), all.value.elements.data(),
                              one.value.elements.size() * sizeof(double)),
                  0)
            << expr;
    }
    const Outcome picked = evaluate("G(WG,3)-G(WG,1)+WG", 1);
    ASSERT_EQ(picked.status, 0) << picked.message;
    for (std::size_t i = 0; i < w.size(); ++i) ASSERT_EQ(picked.value.elements[i], 2000.0 + w[i]) << i;
    const Outcome whole = evaluate("G*2", 1);
    ASSERT_EQ(whole.status, 0) << whole.message;
    ASSERT_EQ(whole.value.n1, rows);
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= rows; ++r)
            ASSERT_EQ(whole.value.elements[static_cast<std::size_t>((r - 1) + rows * (c - 1))], 2 * (r + 1000.0 * c));
    EXPECT_EQ(numeric_lead(store_test::var("G")), rows);
}

TEST_F(EvalParallel, ThreeDimensionalResultHasItsShape) {
    const Outcome all = evaluate("LOOP(M*I,I,1:3)*2-M(1,1)", 1);
    ASSERT_EQ(all.status, 0) << all.message;
    EXPECT_EQ(all.value.nd, 3);
    EXPECT_EQ(all.value.n3, 3);
}

// A fit's derivatives: one compiled expression run for several values of its scalars in one
// pass. Each variant gives the bits of an evaluation with its scalar set (NaN and infinities
// included), the result of the evaluation before is left alone, and a conversion that cannot
// run so is refused.
TEST_F(EvalParallel, VariantsGiveTheBitsOfTheirOwnEvaluations) {
    struct Case {
        const char* expr;
        bool runs;
    };
    const Case cases[] = {
        {"A*EXP(-(Z-Y)**2/(2*X**2))+A", true},  // two items in a row, A read twice
        {"SIN(Z)*A+Z/X", true},
        {"(Z+A)(300000:1:-1)*X", false},  // the second item reads the first out of step
        {"V(WOK)*A+Z", false},            // subscripts
    };
    const int a = find_numeric_variable("A");
    const int x = find_numeric_variable("X");
    const int y = find_numeric_variable("Y");
    const std::vector<ExcalxVariant> variants{{0, 0.0}, {a, -0.5}, {a, 2.0}, {x, 0.25}, {x, 3.0}, {y, -1.0}, {y, -0.0}};
    for (const Case& c : cases) {
        numeric::CompiledExpression model;
        ASSERT_EQ(model.compile(c.expr), 0) << c.expr << ": " << message();
        numeric::EvaluatedValue first;
        ASSERT_EQ(model.evaluate(first), 0) << c.expr << ": " << message();
        ASSERT_EQ(first.nd, 1) << c.expr;
        const auto n = static_cast<std::size_t>(first.n1);
        const std::vector<double> before(r8_ptr(first.address), r8_ptr(first.address) + n);
        std::vector<std::vector<double>> got(variants.size(), std::vector<double>(n));
        std::atomic<std::int64_t> handed{0};
        const bool ran = excalx_variants(variants, [&](std::int64_t from, int count, std::span<const double* const> values) {
            for (std::size_t k = 0; k < values.size(); ++k)
                std::memcpy(got[k].data() + from, values[k], static_cast<std::size_t>(count) * sizeof(double));
            handed += count;
        });
        ASSERT_EQ(ran, c.runs) << c.expr;
        EXPECT_EQ(std::memcmp(before.data(), r8_ptr(first.address), n * sizeof(double)), 0) << c.expr;
        numeric::release(first);
        if (!ran) continue;
        EXPECT_EQ(handed.load(), first.n1) << c.expr;
        for (std::size_t k = 0; k < variants.size(); ++k) {
            // Variant 0 changes no scalar.
            double scratch = 0.0;
            double& value = variants[k].variable == 0 ? scratch : scalar_value(numeric_entry(variants[k].variable).data);
            const double own = value;
            value = variants[k].value;
            numeric::EvaluatedValue single;
            ASSERT_EQ(model.evaluate(single), 0) << c.expr << ": " << message();
            value = own;
            EXPECT_EQ(std::memcmp(got[k].data(), r8_ptr(single.address), n * sizeof(double)), 0) << c.expr << " variant " << k;
            numeric::release(single);
        }
    }
    delete_temp_space();
}

// An item writes its result over the array of an operand that nothing reads after it: the
// bits of an evaluation where every item has an array of its own, on one core and on every
// core (two such items in a row run as one pass), with operands read out of step left alone;
// and an expression evaluated again, its result given back between calls, gives the bits of
// a fresh evaluation each time.
TEST_F(EvalParallel, WritingOverDeadOperandsKeepsEveryBit) {
    const char* const cases[] = {
        "COS(0.01*(Z><V))/7+(Z><V)",          // a chain over two dead arrays, NaN and Inf among them
        "EXP(-((Z><V)-Y)**2/2)*3",            // the root writes over its operand in one pass with it
        "((Z+1)*2)(300000:1:-1)+Z",           // the dead operand read out of step
        "WHERE((Z>ROLL(Z,1))*(Z>ROLL(Z,-1)))",  // WHERE's indices written over its operand
        "WHERE(COS(Z)>0.5)+1",                // and read in turn by an item that writes over them
        "WHERE(Z*0)",                         // only the NaN and the infinities nonzero
        "WHERE(Z>=0.5)",                      // a comparison: the NaN false, an infinity true
        "WHERE(Z~=Z)",                        // the NaN alone
        "ROLL(Z,1)*Z+ROLL(Z,-2.5)*2",         // rolls left to their reader, whole and fractional
        "ROLL(Z,3)(300000:1:-1)+ROLL(Z,-300001)",  // one read with a subscript, one a whole turn on
        "ROLL(V,1.5)><ROLL(Z,-2)",            // rolls read at a counter of two
    };
    const auto same_bits = [](const Outcome& a, const Outcome& b, const std::string& what) {
        ASSERT_EQ(a.status, 0) << what << ": " << a.message;
        ASSERT_EQ(b.status, 0) << what << ": " << b.message;
        ASSERT_EQ(a.value.nd, b.value.nd) << what;
        ASSERT_EQ(a.value.elements.size(), b.value.elements.size()) << what;
        ASSERT_FALSE(a.value.elements.empty()) << what;
        EXPECT_EQ(std::memcmp(a.value.elements.data(), b.value.elements.data(), a.value.elements.size() * sizeof(double)), 0)
            << what;
    };
    // A vector read only by WHERE runs on every core a stretch at a time, here many stretches.
    const std::int64_t stretch = where_stretch_length;
    where_stretch_length = 1000;
    for (const char* expr : cases) {
        write_over_dead_operands = false;
        const Outcome own = evaluate(expr, one_core);
        write_over_dead_operands = true;
        same_bits(own, evaluate(expr, one_core), std::string(expr) + " on one core");
        same_bits(own, evaluate(expr, 1), std::string(expr) + " on every core");
    }
    // A failing element of a vector only WHERE reads is the one reported without it too.
    for (const char* expr : {"WHERE(V(WLATE)+Z)", "WHERE(V(WMID)+M(WROW,1))"}) {
        write_over_dead_operands = false;
        const Outcome own = evaluate(expr, one_core);
        write_over_dead_operands = true;
        for (const std::int64_t from : {one_core, std::int64_t{1}}) {
            const Outcome got = evaluate(expr, from);
            EXPECT_NE(got.status, 0) << expr;
            EXPECT_EQ(got.message, own.message) << expr;
        }
    }
    where_stretch_length = stretch;
    // A model evaluated again and again, as a fit does: its arrays kept from call to call.
    const int a = find_numeric_variable("A");
    for (const double value : {1.0, -0.5}) {
        scalar_value(numeric_entry(a).data) = value;
        std::vector<double> own;
        for (const bool over : {false, true}) {
            write_over_dead_operands = over;
            numeric::CompiledExpression model;
            ASSERT_EQ(model.compile("EXP(-((Z><V)-Y)**2/2)*A+(Z><V)"), 0) << message();
            for (int call = 0; call < 3; ++call) {
                numeric::EvaluatedValue got;
                ASSERT_EQ(model.evaluate(got), 0) << message();
                ASSERT_EQ(got.nd, 2);
                const std::size_t n = static_cast<std::size_t>(got.n1) * static_cast<std::size_t>(got.n2);
                if (own.empty()) own.assign(r8_ptr(got.address), r8_ptr(got.address) + n);
                ASSERT_EQ(own.size(), n);
                EXPECT_EQ(std::memcmp(own.data(), r8_ptr(got.address), n * sizeof(double)), 0)
                    << value << (over ? " written over, call " : " call ") << call;
                numeric::release(got);
            }
        }
    }
    write_over_dead_operands = true;
    delete_temp_space();
}

TEST(WorkerPool, EveryTaskRunsOnceOverManyRuns) {
    std::vector<std::atomic<int>> hits(5000);
    for (int round = 0; round < 200; ++round) {
        const std::int64_t count = 1 + round * 25;
        worker_pool::run(count, [&](std::int64_t i) { hits[static_cast<std::size_t>(i)].fetch_add(1); });
    }
    for (std::size_t i = 0; i < hits.size(); ++i) {
        int expected = 0;
        for (int round = 0; round < 200; ++round) expected += static_cast<std::int64_t>(i) < 1 + round * 25 ? 1 : 0;
        ASSERT_EQ(hits[i].load(), expected) << i;
    }
    EXPECT_GE(worker_pool::thread_count(), 1);
    EXPECT_FALSE(worker_pool::on_worker());
}

// On a machine whose cores are all taken, only a big run takes the workers; a run that
// follows the load still runs every task once, whatever number of workers it wakes.
TEST(WorkerPool, RunsTakeTheCoresTheOthersLeave) {
    struct Case { int cores; double load; double own; std::int64_t tasks; int threads; };
    const Case cases[] = {
        {8, 0.0, 0.0, 25, 8},  {8, 7.4, 0.0, 25, 8},  {8, 7.6, 0.0, 25, 1},   {8, 10.7, 0.0, 25, 1},
        {8, 10.7, 0.0, 255, 1}, {8, 10.7, 0.0, 256, 8}, {8, 8.0, 7.6, 25, 8}, {8, 9.0, 0.5, 25, 1},
        {8, 10.0, 3.0, 25, 8}, {8, 3.0, 12.0, 25, 8}, {1, 0.0, 0.0, 25, 1},   {4, -1.0, 0.0, 25, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(worker_pool::threads_for_load(c.cores, c.load, c.own, c.tasks), c.threads)
            << c.cores << " " << c.load << " " << c.own << " " << c.tasks;
    ASSERT_TRUE(every_core);
    worker_pool::follow_load = true;
    std::vector<std::atomic<int>> hits(3000);
    for (int round = 0; round < 50; ++round)
        worker_pool::run(static_cast<std::int64_t>(hits.size()), [&](std::int64_t i) { hits[static_cast<std::size_t>(i)].fetch_add(1); });
    worker_pool::follow_load = false;
    for (std::size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i].load(), 50) << i;
}

// Copies of every size land byte for byte: below the size spread over the workers, a few
// pieces and a last piece that is not whole.
TEST(WorkerPool, CopiesLandByteForByte) {
    const std::size_t big = (std::size_t{9} << 20) + 12345;
    std::vector<unsigned char> from(big);
    for (std::size_t i = 0; i < big; ++i) from[i] = static_cast<unsigned char>(i * 131 + i / 7919);
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{3} << 20, big}) {
        std::vector<unsigned char> to(big + 1, 0xEE);
        ASSERT_TRUE(worker_pool::copy(to.data(), from.data(), bytes)) << bytes;
        ASSERT_EQ(std::memcmp(to.data(), from.data(), bytes), 0) << bytes;
        ASSERT_EQ(to[bytes], 0xEE) << bytes;
    }
    // With the interrupt key pressed a big copy says it stopped; nothing past the block is
    // written.
    std::vector<unsigned char> to(big + 1, 0xEE);
    ctrlc.ctrlc_called = 1;
    const bool whole = worker_pool::copy(to.data(), from.data(), big);
    ctrlc.ctrlc_called = 0;
    EXPECT_FALSE(whole);
    EXPECT_EQ(to[big], 0xEE);
}

// Pages brought in over the workers keep every byte, for a block of a few huge pages and one
// of many with a last page not whole; with the interrupt key pressed, the touch still ends
// (the calling thread watches the flag while the workers touch, and tells them to stop).
TEST(WorkerPool, FirstTouchKeepsEveryByteAndEndsAtTheInterruptKey) {
    const std::size_t big = (std::size_t{40} << 20) + 12345;
    std::vector<unsigned char> block(big);
    for (std::size_t i = 0; i < big; ++i) block[i] = static_cast<unsigned char>(i * 131 + i / 7919);
    const std::vector<unsigned char> expected = block;
    for (const std::size_t bytes : {std::size_t{3} << 20, big}) {
        worker_pool::first_touch(block.data(), bytes);
        ASSERT_EQ(block, expected) << bytes;
    }
    ctrlc.ctrlc_called = 1;
    worker_pool::first_touch(block.data(), big);
    ctrlc.ctrlc_called = 0;
    EXPECT_EQ(block, expected);
}

}  // namespace
