/*
 * Works in two steps: tokens() cuts the text into typed pieces, then whereClause or orderByClause
 * walks that list with one index and builds the SQL as it goes. Column names are copied from
 * COLUMNS, operators and keywords come from fixed spellings here, and where values go into a
 * separate array. A refusal at either step yields none, so a partly built clause is never
 * returned. Nothing is kept between calls.
 */
#include "apps/quillon/sql_filter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace quillon {
namespace {

// Quoted text is stored without its outer quotes, so only the kind tells 'id' the value from id
// the column.
struct Token {
    enum Kind { Word, Operator, Text, Number, Comma } kind;
    std::string text;
};

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The tokens of TEXT, or none when it holds anything the forms do not know.
std::optional<std::vector<Token>> tokens(const std::string& text) {
    std::vector<Token> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c == ',') {
            out.push_back({Token::Comma, ","});
            ++at;
        } else if (c == '\'') {
            std::string value;
            for (++at;; ++at) {
                if (at >= text.size()) return std::nullopt;  // unterminated
                if (text[at] == '\'') {
                    // A doubled quote stands for one: 'it''s' becomes it's. The step here lands on
                    // the second quote and the loop's own step passes it; without the first, that
                    // quote would end the text.
                    if (at + 1 < text.size() && text[at + 1] == '\'') {
                        value += '\'';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                value += text[at];
            }
            out.push_back({Token::Text, value});
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   ((c == '-' || c == '+') && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
            const std::size_t start = at++;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
            // A number that runs into a letter is refused, not split, so "id = 5and" yields none.
            if (at < text.size() && isWordChar(text[at])) return std::nullopt;  // 12abc
            out.push_back({Token::Number, text.substr(start, at - start)});
        } else if (isWordChar(c)) {
            const std::size_t start = at;
            while (at < text.size() && isWordChar(text[at])) ++at;
            out.push_back({Token::Word, text.substr(start, at - start)});
        } else if (c == '=' || c == '!' || c == '<' || c == '>') {
            // Two-character operators come first because the first match wins: with "<" ahead,
            // "<=" would be read as "<" and then "=". A lone "!" matches nothing and is refused.
            static const char* const kOperators[] = {"==", "!=", "<>", "<=", ">=", "=", "<", ">"};
            const auto* op = std::find_if(std::begin(kOperators), std::end(kOperators),
                                          [&](const char* o) { return text.compare(at, std::char_traits<char>::length(o), o) == 0; });
            if (op == std::end(kOperators)) return std::nullopt;
            out.push_back({Token::Operator, *op});
            at += std::char_traits<char>::length(*op);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// The column of COLUMNS that WORD names, in its own spelling.
std::optional<std::string> columnNamed(const Token& word, const std::vector<std::string>& columns) {
    // Keeps a quoted 'id' or a number such as 1 from standing where a column belongs.
    if (word.kind != Token::Word) return std::nullopt;
    const std::string wanted = lower(word.text);
    // Returns the list's spelling, not the caller's: "role" gives "Role". It enters the SQL
    // unquoted, so COLUMNS must hold plain names.
    for (const auto& column : columns)
        if (lower(column) == wanted) return column;
    return std::nullopt;
}

}  // namespace

std::optional<BoundClause> whereClause(const std::string& text, const std::vector<std::string>& columns) {
    const auto list = tokens(text);
    if (!list || list->empty()) return std::nullopt;
    BoundClause clause;
    std::size_t at = 0;
    while (true) {
        // Each condition takes exactly three tokens; this also refuses a text that ends in "and"
        // or "or".
        if (at + 3 > list->size()) return std::nullopt;
        const auto column = columnNamed((*list)[at], columns);
        const Token& op = (*list)[at + 1];
        const Token& value = (*list)[at + 2];
        if (!column) return std::nullopt;
        std::string sqlOp;
        if (op.kind == Token::Operator) sqlOp = op.text;
        else if (op.kind == Token::Word && lower(op.text) == "like") sqlOp = "LIKE";
        else return std::nullopt;
        if (value.kind == Token::Text) {
            clause.values.push_back(value.text);
        } else if (value.kind == Token::Number) {
            std::int64_t number = 0;
            // from_chars accepts a leading "-" but not a "+", so the plus is skipped. A number
            // beyond 64 bits sets the error and the whole text is refused.
            const char* begin = value.text.data() + (value.text[0] == '+' ? 1 : 0);
            const auto [end, error] = std::from_chars(begin, value.text.data() + value.text.size(), number);
            if (error != std::errc()) return std::nullopt;
            clause.values.push_back(number);
        } else {
            return std::nullopt;
        }
        // The value was pushed just above, which keeps values and "?" marks in step: "ID<5 and
        // role='x'" gives "id < ? AND Role = ?" with 5 and "x".
        clause.sql += *column + " " + sqlOp + " ?";
        at += 3;
        if (at == list->size()) return clause;
        const Token& joiner = (*list)[at];
        const std::string word = joiner.kind == Token::Word ? lower(joiner.text) : std::string();
        if (word != "and" && word != "or") return std::nullopt;
        clause.sql += word == "and" ? " AND " : " OR ";
        ++at;
    }
}

std::optional<std::string> orderByClause(const std::string& text, const std::vector<std::string>& columns) {
    const auto list = tokens(text);
    if (!list || list->empty()) return std::nullopt;
    std::string sql;
    std::size_t at = 0;
    while (true) {
        if (at >= list->size()) return std::nullopt;  // nothing after a comma
        const auto column = columnNamed((*list)[at++], columns);
        if (!column) return std::nullopt;
        sql += *column;
        // The direction is optional, but a word in this place must be one: "id foo" is refused,
        // while "role desc, id" gives "Role DESC, id".
        if (at < list->size() && (*list)[at].kind == Token::Word) {
            const std::string direction = lower((*list)[at].text);
            if (direction != "asc" && direction != "desc") return std::nullopt;
            sql += direction == "asc" ? " ASC" : " DESC";
            ++at;
        }
        if (at == list->size()) return sql;
        if ((*list)[at++].kind != Token::Comma) return std::nullopt;
        sql += ", ";
    }
}

}  // namespace quillon
