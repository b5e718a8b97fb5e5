/*
 * Wraps jsoncpp for parsing, checked reading and writing. The parse functions share one helper
 * that turns failures, exceptions included, into false. The JsonGet readers look a member up and
 * pass it to a JsonAs reader, which tests the type before it converts, so a wrong type never
 * reaches a conversion that throws; the Or readers add a default. Both writers use the same scalar
 * and name quoting, but Compact is plain recursion while Styled keeps layout state between its
 * calls.
 */
#include "common/json_util.h"

#include <cstring>
#include <memory>
#include <vector>

namespace common {

namespace {

// One reader of each kind per thread: building the reader's settings costs
// more than parsing a result's text. A reader starts afresh on every parse.
Json::CharReader& Reader(bool exact) {
    // A reader's settings are fixed when it is built, so each thread keeps one per value of exact,
    // made on first need. No lock is needed as long as the reference stays on the thread that
    // asked for it.
    thread_local std::unique_ptr<Json::CharReader> readers[2];
    std::unique_ptr<Json::CharReader>& reader = readers[exact ? 1 : 0];
    if (!reader) {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        // When false, {"a":1} followed by image bytes still parses; when true, the same text is
        // refused.
        builder["failIfExtra"] = exact;
        reader.reset(builder.newCharReader());
    }
    return *reader;
}

bool Parse(const char* text, size_t length, Json::Value& root, bool exact) {
    if (!text)
        return false;
    // Reads no further than length, so the buffer need not be terminated. With length 100 and a
    // NUL at offset 40, 40 bytes are parsed.
    size_t n = strnlen(text, length);
    try {
        Json::CharReader& reader = Reader(exact);
        Json::Value value;
        std::string errors;
        if (!reader.parse(text, text + n, &value, &errors))
            return false;
        // The text is parsed into a local value and swapped in only on success, so a failed parse
        // leaves the caller's root as it was.
        root.swap(value);
        return true;
    } catch (...) {  // nesting deeper than the reader's stack limit
        return false;
    }
}

}  // namespace

bool JsonParse(const char* text, size_t length, Json::Value& root) {
    return Parse(text, length, root, false);
}

bool JsonParse(const std::string& text, Json::Value& root) {
    // The size is only an upper bound: a NUL inside the string ends the text here too.
    return Parse(text.data(), text.size(), root, false);
}

bool JsonParseExact(const char* text, size_t length, Json::Value& root) {
    return Parse(text, length, root, true);
}

const Json::Value* JsonMember(const Json::Value& object, const char* name) {
    // Checked first because find throws on a value that is neither an object nor null. The pointer
    // returned below points into the object and lasts only as long as that member does.
    if (!name || !object.isObject())
        return nullptr;
    return object.find(name, name + strlen(name));
}

bool JsonAsInt(const Json::Value& value, int& out) {
    // A real without a fraction passes as well: 3.0 gives 3, while 3.5 and 2147483648 are refused.
    if (!value.isInt())  // integral and within the int range
        return false;
    out = value.asInt();
    return true;
}

bool JsonAsUInt32(const Json::Value& value, uint32_t& out) {
    if (!value.isUInt())  // integral and within 0..2^32-1
        return false;
    out = value.asUInt();
    return true;
}

bool JsonAsString(const Json::Value& value, std::string& out) {
    if (!value.isString())
        return false;
    const char* b = nullptr;
    const char* e = nullptr;
    // Copied by begin and end, so a NUL inside the string survives. When getString finds no stored
    // text, the result is an empty string and still a success.
    if (value.getString(&b, &e))
        out.assign(b, e);
    else
        out.clear();
    return true;
}

bool JsonAsBool(const Json::Value& value, bool& out) {
    // Only true and false pass; the number 1 or the string "true" is refused.
    if (!value.isBool())
        return false;
    out = value.asBool();
    return true;
}

bool JsonGetInt(const Json::Value& object, const char* name, int& out) {
    const Json::Value* v = JsonMember(object, name);
    return v && JsonAsInt(*v, out);
}

bool JsonGetUInt32(const Json::Value& object, const char* name, uint32_t& out) {
    const Json::Value* v = JsonMember(object, name);
    return v && JsonAsUInt32(*v, out);
}

bool JsonGetString(const Json::Value& object, const char* name, std::string& out) {
    const Json::Value* v = JsonMember(object, name);
    return v && JsonAsString(*v, out);
}

bool JsonGetBool(const Json::Value& object, const char* name, bool& out) {
    const Json::Value* v = JsonMember(object, name);
    return v && JsonAsBool(*v, out);
}

const Json::Value* JsonGetObject(const Json::Value& object, const char* name) {
    const Json::Value* v = JsonMember(object, name);
    return (v && v->isObject()) ? v : nullptr;
}

const Json::Value* JsonGetArray(const Json::Value& object, const char* name) {
    const Json::Value* v = JsonMember(object, name);
    return (v && v->isArray()) ? v : nullptr;
}

int JsonIntOr(const Json::Value& object, const char* name, int fallback) {
    // The result can be ignored: fallback is this function's own copy and is overwritten only when
    // the member is valid.
    JsonGetInt(object, name, fallback);
    return fallback;
}

uint32_t JsonUInt32Or(const Json::Value& object, const char* name, uint32_t fallback) {
    JsonGetUInt32(object, name, fallback);
    return fallback;
}

std::string JsonStringOr(const Json::Value& object, const char* name, const std::string& fallback) {
    std::string out = fallback;
    JsonGetString(object, name, out);
    return out;
}

bool JsonBoolOr(const Json::Value& object, const char* name, bool fallback) {
    JsonGetBool(object, name, fallback);
    return fallback;
}

std::string JsonQuote(const char* begin, const char* end) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // Room for the text and its two quotes; escapes make the string grow. begin must not lie after
    // end, since the difference becomes an unsigned size.
    out.reserve(static_cast<size_t>(end - begin) + 2);
    out += '"';
    for (const char* p = begin; p < end; ++p) {
        // Unsigned, so that a byte such as 0xB0 counts as 176 and not as a negative number that
        // would pass the test for control bytes below.
        unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

namespace {

std::string QuoteString(const Json::Value& v) {
    const char* b = nullptr;
    const char* e = nullptr;
    if (!v.getString(&b, &e))
        return "\"\"";
    return JsonQuote(b, e);
}

std::string QuoteName(const std::string& name) {
    return JsonQuote(name.data(), name.data() + name.size());
}

// Scalars as the stock writers print them (numbers independent of the locale).
std::string Scalar(const Json::Value& v) {
    switch (v.type()) {
        case Json::nullValue:
            return "null";
        case Json::intValue:
            return Json::valueToString(v.asLargestInt());
        case Json::uintValue:
            return Json::valueToString(v.asLargestUInt());
        case Json::realValue:
            return Json::valueToString(v.asDouble());
        case Json::booleanValue:
            return v.asBool() ? "true" : "false";
        case Json::stringValue:
            return QuoteString(v);
        // Containers do not get here: Compact and Styled branch on them before they call.
        default:
            return "";
    }
}

// Appends to out, so one string grows through the whole recursion. {"b":[1, 2],"a":null} comes out
// as {"a":null,"b":[1,2]}.
void Compact(const Json::Value& v, std::string& out) {
    if (v.isArray()) {
        out += '[';
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
            if (i)
                out += ',';
            Compact(v[i], out);
        }
        out += ']';
    } else if (v.isObject()) {
        out += '{';
        bool first = true;
        for (const std::string& name : v.getMemberNames()) {
            if (!first)
                out += ',';
            first = false;
            out += QuoteName(name);
            out += ':';
            // Looked up by begin and end, so a name with a NUL inside is found too. The name was
            // just listed by the same object, so the result is not null.
            Compact(*v.find(name.data(), name.data() + name.size()), out);
        }
        out += '}';
    } else {
        out += Scalar(v);
    }
}

// The layout of the stock styled writer, without its comments and \u escapes.
class Styled {
  public:
    std::string Write(const Json::Value& root) {
        WriteValue(root);
        doc_ += '\n';
        return doc_;
    }

  private:
    static const unsigned kRightMargin = 74;

    // While collect_ is set, text goes to children_ and the document stays untouched; MultiLine
    // uses this to measure elements before the layout is chosen.
    void Push(const std::string& text) {
        if (collect_)
            children_.push_back(text);
        else
            doc_ += text;
    }
    void Indent() {
        if (!doc_.empty()) {
            char last = doc_.back();
            // A trailing blank means that " : " or an indent was just written. The next text then
            // stays on that line, so an opening bracket follows its member's name and an array
            // element is not indented twice.
            if (last == ' ')
                return;
            if (last != '\n')
                doc_ += '\n';
        }
        doc_ += indent_;
    }
    void WithIndent(const std::string& text) {
        Indent();
        doc_ += text;
    }

    void WriteValue(const Json::Value& v) {
        if (v.isArray()) {
            WriteArray(v);
        } else if (v.isObject()) {
            std::vector<std::string> names = v.getMemberNames();
            if (names.empty()) {
                Push("{}");
                return;
            }
            WithIndent("{");
            indent_ += "   ";
            for (size_t i = 0; i < names.size(); ++i) {
                WithIndent(QuoteName(names[i]));
                doc_ += " : ";
                WriteValue(*v.find(names[i].data(), names[i].data() + names[i].size()));
                if (i + 1 < names.size())
                    doc_ += ',';
            }
            // Takes back the three blanks added above, so the closing bracket lines up with the
            // level of the opening one.
            indent_.resize(indent_.size() - 3);
            WithIndent("}");
        } else {
            Push(Scalar(v));
        }
    }

    void WriteArray(const Json::Value& v) {
        Json::ArrayIndex size = v.size();
        if (size == 0) {
            Push("[]");
            return;
        }
        if (MultiLine(v)) {
            WithIndent("[");
            indent_ += "   ";
            // children_ is filled only when MultiLine measured the elements and found the line too
            // wide; those texts are then reused. Otherwise the elements are written afresh, and
            // nested arrays may overwrite children_, so the choice is taken once, before the loop.
            bool have_children = !children_.empty();
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                if (have_children) {
                    WithIndent(children_[i]);
                } else {
                    Indent();
                    WriteValue(v[i]);
                }
                if (i + 1 < size)
                    doc_ += ',';
            }
            indent_.resize(indent_.size() - 3);
            WithIndent("]");
        } else {
            // Written without Indent, since the position is already set: after a name, after an
            // element's indent or at the start of the document.
            doc_ += "[ ";
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                if (i)
                    doc_ += ", ";
                doc_ += children_[i];
            }
            doc_ += " ]";
        }
    }

    // Short arrays of scalars (and empty containers) go on one line.
    bool MultiLine(const Json::Value& v) {
        Json::ArrayIndex size = v.size();
        // An element takes at least one character and a two-character separator, so 25 elements
        // count as 75 and go on several lines unmeasured, while 24 count as 72 and are measured.
        bool multi = size * 3 >= kRightMargin;
        children_.clear();
        for (Json::ArrayIndex i = 0; i < size && !multi; ++i) {
            const Json::Value& c = v[i];
            // One non-empty container is enough for several lines. It also means that only scalars
            // and empty containers are collected below, each of which pushes exactly one text, so
            // children_[i] belongs to element i.
            multi = (c.isArray() || c.isObject()) && !c.empty();
        }
        if (!multi) {
            children_.reserve(size);
            collect_ = true;
            // Four characters for the outer brackets with their blanks and two per separator: [ 1,
            // 2, 3 ] counts 4 + 4 + 3 = 11. The array must not be empty, or size - 1 would wrap;
            // WriteArray has returned by then. The indent is not counted.
            size_t line = 4 + (size - 1) * 2;
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                WriteValue(v[i]);
                line += children_[i].size();
            }
            collect_ = false;
            multi = line >= kRightMargin;
        }
        return multi;
    }

    std::string doc_;
    std::string indent_;
    // Element texts of the array measured last; empty when MultiLine chose several lines without
    // measuring.
    std::vector<std::string> children_;
    bool collect_ = false;
};

}  // namespace

std::string JsonWriteCompact(const Json::Value& root) {
    std::string out;
    Compact(root, out);
    out += '\n';
    return out;
}

std::string JsonWriteStyled(const Json::Value& root) {
    // A new Styled for each call, because Write appends to doc_ and does not clear it.
    return Styled().Write(root);
}

}  // namespace common
