// The text variable table: named strings and text arrays (numbered strings of independent
// lengths). put_text_variable stores every text result; the text evaluator, SHOW and SAVE
// read the table directly. Entries have no gaps: a delete renumbers the later ones.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/fixed_text.h"
#include "store/index_spec.h"
#include "store/numeric_table.h"
#include "store/pool.h"

// One text variable. A text array keeps its elements in one character array of char_count
// characters: element k is characters start(k) + 1 .. start(k) + length(k). The elements do
// not overlap, but they need not lie in order nor together: an element that outgrows its
// place moves to the end, and the characters it leaves are held by no element until the
// array is laid out again. Built whole (and in every save file) the elements lie in order,
// one after another, from start(1) = 0.
struct text_variable_entry {
    std::int32_t name_length = 0;
    std::int32_t unused_chars = 0;  // text array: characters that no element holds (a guide, not saved)
    FixedText<max_name_length> name;  // upper case, name_length characters significant
    std::int32_t array_flag = 0;      // 0 single string, 1 text array
    std::int32_t chars = 0;           // pool address of the characters (1-byte), 0 when none
    std::int32_t element_count = 0;   // elements of a text array
    std::int32_t char_count = 0;      // characters (a text array: its character array's length)
    std::int32_t starts = 0;          // text array: pool address of the element starts (4-byte)
    std::int32_t lengths = 0;         // text array: pool address of the element lengths (4-byte)
};

// Header of the text table (in the pool, 1-byte view; none until the first text variable).
struct TextVariables {
    std::int32_t tvaralc = 0;  // bytes allocated for the table (a multiple of 512)
    std::int32_t tvaradr = 0;  // pool address of the table, 1-byte view
    std::int32_t tvarlen = 0;  // bytes per entry
    std::int32_t tvarnum = 0;  // text variables; entries 1..tvarnum are all in use
};
constinit inline TextVariables text_variables;

// Entry k (1-based) of the text table.
inline text_variable_entry& text_entry(int k) {
    return *reinterpret_cast<text_variable_entry*>(
        pool_origin + text_variables.tvaradr + std::int64_t{k - 1} * text_variables.tvarlen);
}

// The entry of the text variable called name (exact length and characters), 0 if none.
// Names are found through an index; code that writes an entry's name other than through the
// stores here (RENAME, RESTORE) calls text_names_changed afterwards.
int find_text_variable(std::string_view name);
void text_names_changed();

// Creates or replaces the text variable `name` (upper case, checked by the caller): idxa 0
// the single string, k > 0 element k of a text array; idxc 0 the whole string or element,
// 1 only the character positions of spec (one position, or a list whose count is lowered
// in place to at most leng). The source is leng characters at pool address saddr (1-byte).
// A numeric variable of the same name is deleted. 0, or 1 after a message under mess.
[[nodiscard]] int put_text_variable(std::string_view name, int idxa, int idxc, IndexSpec& spec,
                                    std::int32_t saddr, std::int32_t leng, std::string_view mess);

// Deletes entry k (k >= 1) or, for k = -1, every text variable; other k do nothing.
// 0, or 1 after a message.
[[nodiscard]] int delete_text_variable(int k);
