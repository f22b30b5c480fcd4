// User extension hooks: the functions USER1 to USER8 and USERN of the expression language
// (called by calcfn once per element) and the subroutines SUB1 to SUB8 run by the CALL
// command. Users replace the bodies in user_hooks.cpp and keep these names and argument
// lists; the shipped bodies are small examples of the calling conventions.
#pragma once

#include <array>
#include <cstdint>

// Number of argument values every function hook receives: the given arguments first, the
// rest zero (the hooks are not told how many were given).
inline constexpr int user_hook_args = 20;
using user_hook_arguments = std::array<double, user_hook_args>;

double user1(const user_hook_arguments& a);
double user2(const user_hook_arguments& a);
double user3(const user_hook_arguments& a);
double user4(const user_hook_arguments& a);
double user5(const user_hook_arguments& a);
double user6(const user_hook_arguments& a);
double user7(const user_hook_arguments& a);
double user8(const user_hook_arguments& a);
// USERN: also receives the entry of the subroutine recorded by the last CALL (calcad).
double exe_cut(const user_hook_arguments& a, std::int32_t entry);

// The subroutine recorded by the last CALL, handed to USERN. Nothing records one yet, so
// firstl stays false from start-up on.
struct calcad_record {
    std::int32_t iadress = 0;
    bool firstl = false;
};
constinit inline calcad_record calcad;

// Argument kinds of a CALL argument (iatype).
inline constexpr std::int32_t SUBARG_NONE = -99;
inline constexpr std::int32_t SUBARG_TEXT = -1;
inline constexpr std::int32_t SUBARG_SCALAR = 0;
inline constexpr std::int32_t SUBARG_VECTOR = 1;
inline constexpr std::int32_t SUBARG_MATRIX = 2;
inline constexpr std::int32_t SUBARG_3D = 3;

inline constexpr int sub_hook_args = 15;

// What the CALL command hands to a subroutine hook, by reference; index k is argument
// k + 1. For argument k the CALL command fills the kind, the sizes (text: length; vector:
// length; matrix: rows, columns; scalar: none) and the data: `values`[k] points at the
// elements (matrices by columns; a scalar's own copy), `chars`[k] at a text's characters.
// The hook may change the data in place, lower the sizes, set iupdate[k] to 1 for each
// argument to store back, and set ier non-zero (after writing its own message) to fail.
struct sub_hook_arguments {
    std::array<std::int32_t, sub_hook_args> iatype{};
    std::array<std::array<std::int32_t, 3>, sub_hook_args> icode{};  // icode[k][dimension]
    std::array<std::int32_t, sub_hook_args> iupdate{};
    std::int32_t ier = 0;
    std::array<double*, sub_hook_args> values{};
    std::array<char*, sub_hook_args> chars{};
};

void sub1(sub_hook_arguments& args);
void sub2(sub_hook_arguments& args);
void sub3(sub_hook_arguments& args);
void sub4(sub_hook_arguments& args);
void sub5(sub_hook_arguments& args);
void sub6(sub_hook_arguments& args);
void sub7(sub_hook_arguments& args);
void sub8(sub_hook_arguments& args);
