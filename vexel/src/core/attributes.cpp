// Graph attribute and label tables.
// Stand-in until the tables are built: values and label texts are kept by name (a leading
// "%" is ignored) without units or side effects, so that the axes can read what was set.
#include "core/attributes.h"

#include "core/sysutil.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

std::map<std::string, float>& values() {
    static std::map<std::string, float> table;
    return table;
}
std::map<std::string, std::string>& texts() {
    static std::map<std::string, std::string> table;
    return table;
}

std::string key(std::string_view name) {
    std::string k = upper_case(name.substr(0, 8));
    k.resize(static_cast<std::size_t>(lensig(k)));
    if (!k.empty() && k.front() == '%') k.erase(0, 1);
    return k;
}

}  // namespace

void vexeli() {
    values().clear();
    texts().clear();
    values()["CLEN"] = 103.0f;
    texts()["FONT"] = "STANDARD";
}

int setnam(std::string_view name, float value) {
    values()[key(name)] = value;
    return 0;
}

float getnam(std::string_view name) {
    const auto it = values().find(key(name));
    return it == values().end() ? 9.99e-37f : it->second;
}

int setlab(std::string_view name, std::string_view text) {
    texts()[key(name)] = std::string(text);
    return 0;
}

void getlab(std::span<char> text, std::string_view name) {
    std::fill(text.begin(), text.end(), ' ');
    const auto it = texts().find(key(name));
    if (it == texts().end()) return;
    std::copy_n(it->second.begin(), std::min(it->second.size(), text.size()), text.begin());
}
