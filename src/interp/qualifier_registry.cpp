// The list of every command's qualifier tables (see qualifier_registry.h).
#include "interp/qualifier_registry.h"

namespace {

std::vector<QualifierTable>& tables() {
    // Constructed on first use: registrations at namespace scope in other files may run before
    // this file's own globals are initialized.
    static std::vector<QualifierTable> list;
    return list;
}

}  // namespace

QualifierRegistration::QualifierRegistration(std::string_view command, std::span<const std::string_view> names,
                                             TableKind kind) {
    add(command, names, kind);
}

void QualifierRegistration::add(std::string_view command, std::span<const std::string_view> names, TableKind kind) {
    // The command word is copied, but the keywords stay views, so their characters must outlive
    // the list.
    tables().push_back({std::string(command), {names.begin(), names.end()}, kind});
}

const std::vector<QualifierTable>& qualifier_tables() { return tables(); }
