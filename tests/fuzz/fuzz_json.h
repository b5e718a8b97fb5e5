// Checks that look into JSON compare decoded values, never raw text: an escape
// ("\t", "\u0041") names the same member or value as the plain character.
#pragma once

#include <jsoncpp/json/json.h>

#include <cstring>
#include <memory>
#include <string>

// The root of a text read as the frame codec reads it: lenient, up to the first
// NUL. False when it does not parse.
inline bool DecodeLenient(const std::string& body, Json::Value& root) {
    const size_t text = strnlen(body.data(), body.size());
    if (text == 0)
        return false;
    try {
        Json::CharReaderBuilder builder;
        builder["allowComments"] = true;
        builder["strictRoot"] = false;
        builder["failIfExtra"] = false;
        builder["collectComments"] = false;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string errors;
        return reader->parse(body.data(), body.data() + text, &root, &errors);
    } catch (...) {
        return false;
    }
}

// The decoded member of an object root, or null when it has none.
inline const Json::Value* DecodedMember(const Json::Value& root, const char* name) {
    if (!root.isObject())
        return nullptr;
    return root.find(name, name + std::strlen(name));
}
