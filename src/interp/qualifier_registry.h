// Every command's qualifier keywords, registered beside the table the command itself
// matches its qualifiers against, so that the help library can be checked against what the
// program accepts. A registration is one object at namespace scope of the command's file:
//     const QualifierRegistration registered{"FIGURE", figure_qualifiers};
// A command may register several tables (qualifiers of other fields, the front end's own).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A table of qualifiers, or of the words a command takes in a field (FIGURE's figure types).
enum class TableKind { qualifiers, field_words };

struct QualifierTable {
    std::string command;                  // the command word as in the command table
    std::vector<std::string_view> names;  // the keywords as the table has them, upper case
    TableKind kind = TableKind::qualifiers;
};

struct QualifierRegistration {
    QualifierRegistration(std::string_view command, std::span<const std::string_view> names,
                          TableKind kind = TableKind::qualifiers);
    // A table of records with a keyword member (the switch tables).
    template <class Entry, std::size_t N>
        requires requires(const Entry& e) { std::string_view(e.keyword); }
    QualifierRegistration(std::string_view command, const std::array<Entry, N>& table) {
        std::array<std::string_view, N> names;
        for (std::size_t i = 0; i < N; ++i) names[i] = table[i].keyword;
        add(command, names, TableKind::qualifiers);
    }

private:
    static void add(std::string_view command, std::span<const std::string_view> names, TableKind kind);
};

// Every registration, in the order the program made them.
[[nodiscard]] const std::vector<QualifierTable>& qualifier_tables();
