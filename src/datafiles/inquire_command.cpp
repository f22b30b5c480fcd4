// INQUIRE: a script asks the user a question and assigns the typed reply, field by field, to
// its output variables (numbers, texts or expressions). Called by INQUIRE's front end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/datafile_commands.h"
#include "datafiles/terminal_reply.h"
#include "eval/assignment.h"
#include "interp/commands_support.h"
#include "interp/dispatch.h"
#include "interp/messages.h"
#include "interp/numconv.h"
#include "interp/parsed_line.h"
#include "platform/interrupt.h"
#include "store/fetch.h"
#include "store/index_spec.h"
#include "store/names.h"
#include "store/numeric_table.h"
#include "store/output_target.h"
#include "store/pool.h"
#include "store/temp_space.h"

namespace {

// The command turns its prompt field into text, resolves every output name, then asks until one
// reply suits all outputs. split_fields cuts the reply into one ReplyField per output, and
// store_text or store_numeric assigns each in turn. Their Step result steers the loop in
// my_inquire: go on, ask the question again, or end the command with a failure. The command's own
// fields are read from parseinputline before the loop, because splitting a reply writes to that
// same structure.
constexpr std::string_view routine = "INQUIRE";

enum class Kind { Text, Scalar, Vector, Matrix, Tensor };

// One output variable, resolved once and reused however often the question is repeated. Numeric
// targets are stored through name and the specs, text targets through typed, the field as it was
// entered.
struct Output {
    std::string typed;
    std::string name;
    Kind kind = Kind::Scalar;
    int ngroups = 0;
    IndexSpec spec1, spec2, spec3;
};

// One field of the reply. The default type, field_empty, means nothing was typed for that output,
// which then keeps its value.
struct ReplyField {
    int type = field_empty;
    double number = 0.0;
    std::string text;
};

// Ask repeats the whole question after a reply that does not fit; Fail ends the command with 1.
enum class Step { Next, Ask, Fail };

int fail(std::string_view text) {
    error_message(routine, text);
    return 1;
}

// The kind a variable has now decides what the reply must supply. When parse_name leaves indx at 0
// the output counts as a scalar, so a vector typed for it is refused and the question is repeated.
Kind present_kind(const std::string& text) {
    int indx = 0, ndim = 0, n1 = 0, n2 = 0, n3 = 0;
    parse_name(text, indx, ndim, n1, n2, n3);
    if (indx == 0) return Kind::Scalar;
    switch (ndim) {
        case -1: return Kind::Text;
        case 1: return Kind::Vector;
        case 2: return Kind::Matrix;
        case 3: return Kind::Tensor;
        default: return Kind::Scalar;
    }
}

int parse_output(int field, Output& o) {
    o.typed = dispcmd::typed_field(field);
    // The kind has to be known first, since text and numeric targets are resolved by different
    // routines; for text, spec3 keeps its default.
    o.kind = present_kind(o.typed);
    int index = 0, ier = 0;
    if (o.kind == Kind::Text) get_output_text_variable(o.typed, index, o.ngroups, o.spec1, o.spec2, ier);
    else get_output_variable(o.typed, index, o.ngroups, o.spec1, o.spec2, o.spec3, ier);
    if (ier != 0) {
        get_variable_error(routine, ier);
        return 1;
    }
    // Copied at once, because getvariableerror is shared and the next output's lookup uses it too.
    o.name = std::string(getvariableerror.nameg.view().substr(0, static_cast<std::size_t>(std::clamp(getvariableerror.lng, 0, 32))));
    return 0;
}

// The reply's fields, one per output (empty beyond what was typed). 1 when the parser failed.
int split_fields(const std::string& reply, const std::vector<Output>& outputs, std::vector<ReplyField>& fields) {
    fields.assign(outputs.size(), ReplyField{});
    // A lone text output takes the reply whole, so blanks and commas in it survive. A single blank
    // is how my_inquire passes an empty reply, and it leaves the field empty.
    if (outputs.size() == 1 && outputs[0].kind == Kind::Text) {
        if (reply != " ") fields[0] = {field_text, 0.0, reply};
        return 0;
    }
    // Created before split_reply, which overwrites the parsed command line.
    const ParsedLineKeeper keep;
    if (split_reply(reply, static_cast<int>(outputs.size())) != 0) return 1;
    const ParseInputLine& p = parseinputline;
    // Outputs beyond the typed fields keep the field_empty set above.
    for (int k = 0; k < p.nfld && k < static_cast<int>(fields.size()); ++k) {
        const auto f = static_cast<std::size_t>(k);
        fields[f].type = p.itype[f];
        fields[f].number = p.reals[f];
        fields[f].text = std::string(p.strings[f].view().substr(0, static_cast<std::size_t>(std::clamp(p.lenst[f], 0, field_width))));
    }
    return 0;
}

Step store_text(const Output& o, const ReplyField& f) {
    if (f.type == field_empty || f.text.empty()) return Step::Next;
    std::string_view text = f.text;
    // Removes one enclosing pair of quotes, opening ` and closing ': `abc' becomes abc, and `'
    // becomes an empty text that is still stored. The size test keeps a lone quote from being cut.
    if (text.size() >= 2 && text.front() == '`' && text.back() == '\'') text = text.substr(1, text.size() - 2);
    std::int32_t bytes = 0;
    // At least one byte is requested, so an empty text does not ask for a block of size 0.
    if (get_temp_space(bytes, std::max<std::int64_t>(static_cast<std::int64_t>(text.size()), 1), 1) != 0) {
        error_message(routine, "allocating dynamic array space");
        return Step::Fail;
    }
    if (!text.empty()) std::memcpy(l1_ptr(bytes), text.data(), text.size());
    return store_text_target(o.typed, bytes, static_cast<int>(text.size()), routine) == 0 ? Step::Next : Step::Fail;
}

// k is the output's position counted from 1, used in the message only.
Step store_numeric(const Output& o, const ReplyField& f, int k, const std::string& history) {
    if (f.type == field_empty) return Step::Next;
    const std::string wanted = o.kind == Kind::Scalar ? "expecting scalar or constant in field #"
                               : o.kind == Kind::Vector ? "expecting vector in field #"
                                                        : "expecting matrix in field #";
    int ndim = 0, n1 = 0, n2 = 0, n3 = 0;
    double value = f.number;
    std::int32_t address = 0;
    // A typed number skips the lookup and leaves ndim at 0 with its value in place. Other fields
    // go through get_variable, and its failure asks again instead of ending the command.
    if (f.type != field_number && get_variable(f.text, ndim, value, address, n1, n2, n3) != 0) return Step::Ask;
    // The dimensions the reply must have: 0 for a scalar, 1 for a vector, 2 for a matrix. Tensors
    // do not get here, as my_inquire passes over them.
    const int expected = o.kind == Kind::Scalar ? 0 : o.kind == Kind::Vector ? 1 : 2;
    if (ndim != expected || (f.type == field_number && expected != 0)) {
        rite(wanted + integer_to_char(k));
        return Step::Ask;
    }
    const int kind = expected == 0 ? kind_scalar : expected == 1 ? kind_vector : kind_matrix;
    // A scalar travels in value, a vector or matrix by address and sizes; n2 is passed only for a
    // matrix.
    const int status = put_variable(o.name, o.ngroups, o.spec1, o.spec2, o.spec3, kind, value, address, n1,
                                    expected == 2 ? n2 : 0, 0, history, routine);
    return status == 0 ? Step::Next : Step::Fail;
}

}  // namespace

int my_inquire() {
    // Qualifiers draw a warning only; the command carries on.
    if (dispcmd::qualifier_count(0) > 0) warning_message(routine, "there are no valid qualifiers");
    if (dispcmd::field_type(1) != field_text) return fail("expecting a prompt string");
    std::string history = "INQUIRE " + dispcmd::typed_field(1);
    const std::string typed_prompt = dispcmd::typed_field(1);
    std::string prompt;
    int length = 0;
    if (get_text_variable(typed_prompt, static_cast<int>(typed_prompt.size()), prompt, length) != 0) return 1;
    // Cuts the text to the reported length; the clamp means it can shrink but not grow.
    prompt.resize(static_cast<std::size_t>(std::clamp<int>(length, 0, static_cast<int>(prompt.size()))));
    std::vector<Output> outputs;
    // Field 0 is the command and field 1 the prompt, so the outputs start at field 2. All are
    // resolved before the user is asked anything.
    for (int f = 2; f < parseinputline.nfld; ++f) {
        if (dispcmd::field_type(f) != field_text) return fail("field #" + integer_to_char(f + 1) + " is invalid");
        Output o;
        history += ' ' + dispcmd::typed_field(f);
        if (parse_output(f, o) != 0) return 1;
        outputs.push_back(std::move(o));
    }
    const std::string asked = " " + prompt + " ";
    for (;;) {
        std::string reply;
        // The interrupt key ends the command with a failure, so that a running script stops.
        const ReplyStatus got = prompt_and_read(asked, reply);
        if (got == ReplyStatus::Interrupted || interrupt_pending()) return 1;
        // The end of input leaves the outputs alone and counts as success, but the history line is
        // not written.
        if (got == ReplyStatus::Ended) return 0;
        const std::size_t end = reply.find_last_not_of(' ');
        // A blank reply becomes one blank rather than an empty string, the form split_fields tests
        // for.
        reply = end == std::string::npos ? std::string(" ") : reply.substr(0, end + 1);
        journal_record(asked + reply);
        std::vector<ReplyField> fields;
        if (split_fields(reply, outputs, fields) != 0) return 1;
        Step step = Step::Next;
        // Outputs are assigned from left to right and the first one that does not fit stops the
        // pass. If scalars A and B get "5,V" with V a vector, A is already 5 when field #2 is
        // refused; the next reply then starts again with A.
        for (std::size_t k = 0; k < outputs.size() && step == Step::Next; ++k) {
            const Output& o = outputs[k];
            // A tensor output still takes up its place in the reply, but nothing is assigned to
            // it.
            if (o.kind == Kind::Tensor) continue;
            step = o.kind == Kind::Text ? store_text(o, fields[k])
                                        : store_numeric(o, fields[k], static_cast<int>(k) + 1, history);
        }
        if (step == Step::Fail) return 1;
        if (step == Step::Next) break;
    }
    // Written once, after a reply has suited all outputs, however many times the question was
    // asked.
    write_stack_line(history);
    return 0;
}
