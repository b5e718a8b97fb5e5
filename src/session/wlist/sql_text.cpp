/*
 * Quotes caller text for use inside SQL statements, as a plain literal or a substring pattern.
 */
#include "session/wlist/sql_text.h"

namespace kxsdk {
namespace wlist {

std::string SqlLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // Doubling keeps a quote inside the literal: a'b becomes 'a''b'.
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string SqlContains(const std::string& column, const std::string& text) {
    std::string pattern = "%";
    for (char c : text) {
        // Escaped wildcards match literally: a_b becomes '%a\_b%'.
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return column + " like " + SqlLiteral(pattern) + " escape '\\'";
}

}  // namespace wlist
}  // namespace kxsdk
