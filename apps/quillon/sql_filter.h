// Filter texts that callers hand to a table's list call, turned into SQL that
// names only the table's own columns and carries every value as a bound
// parameter, so no caller text ever becomes SQL.
//
//   where     condition { (and | or) condition }
//             condition = column op value
//             op        = "=" "==" "!=" "<>" "<" "<=" ">" ">=" "like"
//             value     = 'text' (a quote doubled inside) or a whole number
//   order by  column [asc | desc] { "," column [asc | desc] }
//
// Keywords and column names are matched without regard to case.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quillon {

struct BoundClause {
    std::string sql;       // "user_name = ? AND modify_time < ?"
    nlohmann::json values = nlohmann::json::array();  // one per "?", in order
};

// The where condition TEXT over COLUMNS, or none when TEXT is not of that form.
std::optional<BoundClause> whereClause(const std::string& text, const std::vector<std::string>& columns);

// The order-by list TEXT over COLUMNS ("user_name DESC, modify_time"), or none
// when TEXT is not of that form.
std::optional<std::string> orderByClause(const std::string& text, const std::vector<std::string>& columns);

}  // namespace quillon
