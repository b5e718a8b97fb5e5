/*
 * Decides whether a camera reply answers a given command and reports success. IsReplyOk joins the
 * name check of CmdIs with the lenient status test, which also takes numeric text, while
 * IsStateCodeInteger200 admits integer types alone. A null value counts as failure, so the result
 * of a member lookup can be passed on directly.
 */
#include "protocol/reply_check.h"

#include <cstring>
#include <string>

#include "common/json_util.h"

namespace kxsdk {
namespace protocol {

bool IsStateCode200(const Json::Value* value) {
    if (value == nullptr)
        return false;
    // Compared as a double, so 200.0 passes and 200.5 does not.
    if (value->isNumeric() && !value->isBool())
        return value->asDouble() == 200.0;
    std::string text;
    if (!common::JsonAsString(*value, text))
        return false;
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
        // Stopping here keeps a long run of digits from overflowing. Leading zeros do no harm:
        // "00200 OK" still gives 200.
        if (number > 1000)
            return false;  // far past 200 already
        number = number * 10 + (text[i] - '0');
    }
    return !negative && number == 200;
}

bool IsStateCodeInteger200(const Json::Value* value) {
    if (value == nullptr)
        return false;
    // An unsigned value above the signed range must not be read as signed: it throws.
    switch (value->type()) {
        case Json::intValue:
            return value->asLargestInt() == 200;
        case Json::uintValue:
            return value->asLargestUInt() == 200;
        default:
            return false;
    }
}

bool CmdIs(const Json::Value& root, const char* name) {
    std::string cmd;
    return name != nullptr && common::JsonGetString(root, "cmd", cmd) && cmd == name;
}

bool IsReplyOk(const Json::Value& root, const char* name) {
    return CmdIs(root, name) && IsStateCode200(common::JsonMember(root, "state_code"));
}

}  // namespace protocol
}  // namespace kxsdk
