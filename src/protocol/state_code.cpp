/*
 * Decides whether a reply's state code is 200, for codes sent as a number or as text.
 */
#include "protocol/state_code.h"

#include <string>

namespace kxsdk {
namespace protocol {

bool IsStateCode200(const Json::Value* value) {
    if (value == nullptr)
        return false;
    if (value->isNumeric() && !value->isBool())
        return value->asDouble() == 200.0;
    if (!value->isString())
        return false;
    const std::string text = value->asString();
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Tested before each digit is added, so number never exceeds 10009 however long the text
        // is. Leading zeros do no harm: 000200 counts as 200.
        if (number > 1000)
            return false;  // far past 200 already
        number = number * 10 + (text[i] - '0');
    }
    return !negative && number == 200;
}

}  // namespace protocol
}  // namespace kxsdk
