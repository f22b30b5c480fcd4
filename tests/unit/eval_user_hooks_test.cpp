// The shipped CALL subroutines SUB1 to SUB8: their kind checks and messages, their results,
// the store-back marks and the sizes they hand back (SUB5 reads a file).
#include "eval/user_hooks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One CALL's arguments with their storage.
struct Call {
    // The hook takes this block by reference and reports through it: ier, iupdate and icode are
    // read from here after the call.
    sub_hook_arguments args;
    // One slot per argument. The hook writes results straight into these vectors, so the tests
    // read them back after run.
    std::vector<std::vector<double>> data;
    // Storage for a single text argument; a second call of string would overwrite the first one's
    // characters.
    std::string text;

    // Arguments a test never sets stay SUBARG_NONE, and sizing data here makes data[k] valid for
    // each k below sub_hook_args.
    Call() {
        args.iatype.fill(SUBARG_NONE);
        data.resize(sub_hook_args);
    }
    Call& vector(int k, std::vector<double> v) {
        data[k] = std::move(v);
        args.iatype[k] = SUBARG_VECTOR;
        args.icode[k][0] = static_cast<std::int32_t>(data[k].size());
        return *this;
    }
    Call& scalar(int k, double v) {
        data[k] = {v};
        args.iatype[k] = SUBARG_SCALAR;
        return *this;
    }
    // Goes through vector to store the numbers, then must overwrite the kind and size it left: six
    // values for a 2 by 3 matrix first give icode 6, then 2 and 3.
    Call& matrix(int k, int rows, int cols, std::vector<double> by_columns) {
        vector(k, std::move(by_columns));
        args.iatype[k] = SUBARG_MATRIX;
        args.icode[k][0] = rows;
        args.icode[k][1] = cols;
        return *this;
    }
    Call& string(int k, std::string s) {
        text = std::move(s);
        args.iatype[k] = SUBARG_TEXT;
        args.icode[k][0] = static_cast<std::int32_t>(text.size());
        return *this;
    }
    // Runs the hook on this object's storage (a Call may have been copied since it was
    // filled) and returns what the hook wrote to standard output.
    std::string run(void (*hook)(sub_hook_arguments&)) {
        // Pointers are taken only now because the chained setters return a reference to a
        // temporary, which is copied and destroyed; addresses stored while filling would dangle.
        for (int k = 0; k < sub_hook_args; ++k) {
            // Relies on the order of the kind codes: those from SUBARG_SCALAR up get the address
            // of their numbers, the others null.
            args.values[k] = args.iatype[k] >= SUBARG_SCALAR ? data[k].data() : nullptr;
            args.chars[k] = args.iatype[k] == SUBARG_TEXT ? text.data() : nullptr;
        }
        testing::internal::CaptureStdout();
        hook(args);
        return testing::internal::GetCapturedStdout();
    }
};

}  // namespace

TEST(EvalUserHooks, KindChecksWriteTheirLinesAndFail) {
    struct Case { void (*hook)(sub_hook_arguments&); Call call; const char* out; };
    // Inputs sit just past a rule where they can: 81 characters against a limit of 80, or a vector
    // of length 1 against a matrix of 2 rows.
    Case cases[] = {
        {sub1, Call().scalar(0, 1), " error in SUB1:  first argument is not a vector\n"},
        {sub1, Call().vector(0, {1}).vector(1, {1}).vector(2, {1}), " error in SUB1:  third argument is not a scalar\n"},
        {sub1, Call().vector(0, {1}).vector(1, {1, 2}).scalar(2, 0), " error in SUB1:  input vectors not the same length\n"},
        {sub2, Call().vector(0, {1, 200}).vector(1, {0, 0}).scalar(2, 2), " error in SUB2:  XIN(I) > 100\n"},
        {sub3, Call().matrix(0, 2, 3, {1, 2, 3, 4, 5, 6}).vector(1, {0, 0}), " Use a square matrix for SUB3\n"},
        {sub4, Call().vector(0, {1}).matrix(1, 2, 1, {1, 2}).vector(2, {0}),
         " *** error in SUB4\n     vector length not equal to row dimension of matrix\n"},
        {sub5, Call().vector(0, {1}), " *** error in SUB5\n     first argument is not a text string\n"},
        {sub5, Call().string(0, std::string(81, 'a')).vector(1, {0}).vector(2, {0}),
         " *** error in SUB5\n     text string is longer than 80 characters\n"},
        {sub7, Call().vector(0, {1}).string(1, "x"), " *** error in SUB7\n     second argument is not a vector\n"},
    };
    for (Case& c : cases) {
        // The whole output is compared, so an extra or missing line fails too.
        EXPECT_EQ(c.call.run(c.hook), c.out);
        EXPECT_EQ(c.call.args.ier, -1) << c.out;
    }
}

TEST(EvalUserHooks, ResultsAndStoreBackMarks) {
    // The result starts at 7, so neither 0 nor 1 can pass unless the hook wrote it.
    Call same = Call().vector(0, {1, 2}).vector(1, {1, 2}).scalar(2, 7);
    Call differ = Call().vector(0, {1, 2}).vector(1, {1, 3}).scalar(2, 7);
    EXPECT_EQ(same.run(sub1), "");
    EXPECT_EQ(differ.run(sub1), "");
    EXPECT_EQ(same.data[2][0], 0.0);
    EXPECT_EQ(differ.data[2][0], 1.0);
    EXPECT_EQ(same.args.iupdate[2], 1);

    Call divide = Call().vector(0, {2, 4, 6}).vector(1, {0, 0}).scalar(2, 2);
    divide.run(sub2);
    // The output has two elements, so the 6 has no place: the halves of 2 and 4 remain.
    EXPECT_EQ(divide.data[1], (std::vector<double>{1, 2}));
    EXPECT_EQ(divide.args.iupdate[1], 1);
    EXPECT_EQ(divide.args.ier, 0);

    // A diagonal longer than d is cut to d's length.
    Call diagonal = Call().matrix(0, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}).vector(1, {0, 0});
    diagonal.run(sub3);
    EXPECT_EQ(diagonal.data[1], (std::vector<double>{1, 5}));

    // y(i) = sum over j of x(j) * m[(j-1)*nc + i], nr = 2, nc = 3.
    Call product = Call().vector(0, {1, 10}).matrix(1, 2, 3, {1, 2, 3, 4, 5, 6}).vector(2, {0, 0, 0});
    product.run(sub4);
    // 1*1 + 10*4 = 41, 1*2 + 10*5 = 52, 1*3 + 10*6 = 63.
    EXPECT_EQ(product.data[2], (std::vector<double>{41, 52, 63}));
    EXPECT_EQ(product.args.iupdate[2], 1);

    Call eight = Call().vector(0, {1, 1, 1}).vector(1, {1, 2});
    eight.run(sub8);
    // 1 + 8*1 = 9 and 1 + 8*2 = 17; the third element has no partner in the shorter vector and
    // keeps its 1.
    EXPECT_EQ(eight.data[0], (std::vector<double>{9, 17, 1}));
    EXPECT_EQ(eight.args.iupdate[0], 1);
}

TEST(EvalUserHooks, Sub5ReadsTheFileAndCombines) {
    // A short relative name keeps each message on one screen line.
    const std::filesystem::path dir = "sub5_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string numbers = (dir / "numbers.dat").string();
    const std::string bad = (dir / "bad.dat").string();
    // The unnamed stream closes at the end of the statement, so the data is on disk before a hook
    // opens the file.
    std::ofstream(numbers) << " 1.0\n2D0\n\n 3e0 , 9\n4\n";
    std::ofstream(bad) << "1\nxyz\n";

    Call fits = Call().string(0, numbers).vector(1, {0, 0, 0, 0, 0, 0}).vector(2, {10, 10, 10});
    EXPECT_EQ(fits.run(sub5), "");
    EXPECT_EQ(fits.args.ier, 0);
    // The size entry went in as 6, the length of the output vector, and comes back as the count of
    // useful values.
    EXPECT_EQ(fits.args.icode[1][0], 3);  // the shorter of 4 read and y's 3
    // The vector itself keeps six elements, so only the first three are compared: 10 + 5*1, 10 +
    // 5*2, 10 + 5*3. The 25 shows that the blank line was skipped, and the 20 that 2D0 was read as
    // 2.
    EXPECT_EQ((std::vector<double>(fits.data[1].begin(), fits.data[1].begin() + 3)), (std::vector<double>{15, 20, 25}));
    EXPECT_EQ(fits.args.iupdate[1], 1);

    Call full = Call().string(0, numbers).vector(1, {0, 0}).vector(2, {0, 0, 0});
    EXPECT_EQ(full.run(sub5),
              " message from SUB5\n max. number of elements from the file has been read\n"
              " but there is more that could be read\n");
    // Running out of room is only a message, not a failure: ier stays 0 and the two values that
    // fit are kept.
    EXPECT_EQ(full.args.ier, 0);
    EXPECT_EQ(full.data[1], (std::vector<double>{5, 10}));

    Call broken = Call().string(0, bad).vector(1, {0, 0, 0}).vector(2, {0, 0, 0});
    EXPECT_EQ(broken.run(sub5), " *** error in SUB5\n     reading line#  2 from file: " + bad + "\n");
    EXPECT_EQ(broken.args.ier, -1);

    Call missing = Call().string(0, (dir / "none.dat").string()).vector(1, {0}).vector(2, {0});
    EXPECT_EQ(missing.run(sub5), " *** error in SUB5\n     unable to open file: " + (dir / "none.dat").string() + "\n");
    EXPECT_EQ(missing.args.ier, -1);
    // The EXPECT checks above don't leave the test when they fail, so the directory is removed
    // then as well.
    std::filesystem::remove_all(dir);
}
