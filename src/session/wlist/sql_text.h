// Caller texts in SQL statements: only as string literals with every single
// quote doubled, and in LIKE patterns with their wildcards escaped.
#pragma once

#include <string>

namespace kxsdk {
namespace wlist {

// 'text' with each ' doubled.
std::string SqlLiteral(const std::string& text);
// The LIKE term "column like '%text%' escape '\'" with %, _ and \ of the text
// escaped, so the text matches only itself.
std::string SqlContains(const std::string& column, const std::string& text);

}  // namespace wlist
}  // namespace kxsdk
