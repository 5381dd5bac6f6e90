// A filter text a caller hands to a table's list call: the where condition
// or the order-by list. Whatever the text, the SQL made of it names only the
// table's columns, keywords and "?" for each value: no quote, no other
// statement and no comment ever reaches it.
#include "apps/quillon/sql_filter.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kColumns = {"user_name", "modify_time", "id", "Role"};

void checkSql(const std::string& sql) {
    for (unsigned char c : sql) {
        const bool allowed = std::isalnum(c) || c == '_' || c == ' ' || c == '?' || c == ',' || c == '=' ||
                             c == '<' || c == '>' || c == '!';
        if (!allowed) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0 picks the clause; the rest is the text.
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        if (auto order = quillon::orderByClause(text, kColumns)) checkSql(*order);
        return 0;
    }
    if (auto where = quillon::whereClause(text, kColumns)) {
        checkSql(where->sql);
        size_t marks = 0;
        for (char c : where->sql) marks += c == '?';
        if (marks != where->values.size()) __builtin_trap();
    }
    return 0;
}
