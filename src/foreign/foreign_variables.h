// The one variable maker of the readers of other programs' files. A reader stages every
// variable here while it checks the file; only a sound file is committed: all pool arrays
// are taken first (a refusal changes nothing), then each variable replaces its numeric and
// text namesakes, with status FIXED and the reader's one history line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Makes the numeric variable `name` after deleting every numeric or text variable of that
// name: kind 0 the scalar `value`; kind 1 a vector of rows, kind 2 a matrix of rows by
// columns 8-byte reals at pool address `address` (a listed temporary array is adopted).
// One history line. 0, or 1 after a message under mess.
[[nodiscard]] int put_quamb_variable(std::string_view name, int kind, double value, std::int32_t address,
                                     std::int32_t rows, std::int32_t columns, std::string_view history,
                                     std::string_view mess);

class StagedVariables {
public:
    void scalar(std::string name, double value);
    void vector(std::string name, std::vector<double> values);
    void matrix(std::string name, std::vector<double> values, std::int32_t rows, std::int32_t columns);
    // A vector of rows, or a matrix of rows by columns, whose 8-byte values a reader has already
    // written into the listed temporary array at address (a big read keeps one copy, not two):
    // the commit takes the array over as it is.
    void pool_vector(std::string name, std::int32_t address, std::int32_t rows);
    void pool_matrix(std::string name, std::int32_t address, std::int32_t rows, std::int32_t columns);
    void text(std::string name, std::string value);
    void text_array(std::string name, std::vector<std::string> elements);
    // Elements 1 to n stored one by one over an existing text array: its elements beyond n stay.
    void text_elements(std::string name, std::vector<std::string> elements);
    // No variable of this name after the commit: one an earlier command left is deleted (a
    // variable the file cannot give, so that none describes another file).
    void absent(std::string name);

    // Takes the pool arrays (on a refusal: alloc_message under routine, nothing made), then
    // makes the variables in the order staged. 0, or 1 after a message.
    [[nodiscard]] int commit(std::string_view history, std::string_view routine, std::string_view alloc_message);

private:
    struct Staged {
        std::string name;
        int kind = 0;  // 0 scalar, 1 vector, 2 matrix, 3 text, 4 text array, 5 its elements only, 6 none
        double value = 0.0;
        std::vector<double> values;
        std::int32_t rows = 0;
        std::int32_t columns = 0;
        std::vector<std::string> texts;
        std::vector<std::int32_t> addresses;  // pool arrays taken at commit
        bool in_pool = false;                 // the values are in addresses[0] already
    };
    std::vector<Staged> staged_;
};

// A text cut after its last character that is not a blank or NUL; an empty result is " ".
std::string trimmed_or_blank(std::string_view text);
