/*
 * Turns SDK records into the request texts of the camera's plate settings and reads the replies
 * back into records. Setters produce JSON, base64 or colon-separated text, and readers decode and
 * check a reply before filling the caller's output. A region travels from iAppendROIToRules
 * through PlaceRegion to iTransRegionEx, which converts thousandths to Q14 before the rule table
 * is touched. No mutable state is shared between calls. Several readers only switch flags on or
 * skip absent members, so what the caller's buffers held beforehand can remain.
 */
#include "protocol/plate_config_analysis.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/json_util.h"
#include "protocol/command_names.h"
#include "protocol/reply_check.h"
#include "common/string_helpers.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"

namespace {

// The base64 and escape helpers' buffers are released with free(), whereas unique_ptr would use
// delete by default.
struct FreeDeleter {
    void operator()(char* p) const { free(p); }
};
using MallocText = std::unique_ptr<char, FreeDeleter>;

// The output codes, in record field order.
const int kOutputCodes[8] = {56, 40, 150, 171, 177, 173, 1485, 2485};

// Position i here must stand for the same code as kOutputCodes[i]; for example index 2 is code 150
// and out_150. Reordering one list without the other would switch the wrong outputs. The index
// must be 0..7.
int32_t* OutputField(KX_LPRC_OutputConfig& entry, int index) {
    int32_t* fields[8] = {&entry.out_56,  &entry.out_40,  &entry.out_150,  &entry.out_171,
                          &entry.out_177, &entry.out_173, &entry.out_1485, &entry.out_2485};
    return fields[index];
}

// The input type as the caller's memory holds it: any 32-bit value, which an
// enum load would not allow.
int32_t RawInputType(const KX_LPRC_OutputConfig& entry) {
    int32_t v;
    memcpy(&v, &entry.input_type, sizeof(v));
    return v;
}

// "GB2312 recognition region".
const char kRegionName[] = "\xCA\xB6\xB1\xF0\xC7\xF8\xD3\xF2";

constexpr uint32_t kRuleLoop = 4;
constexpr uint32_t kRuleRegion = 5;
// Upper bound for every slot index into the rule table, whatever rule_count says.
constexpr unsigned kMaxRules = 8;
constexpr unsigned kMaxPoints = 12;

// Decoded bytes; false when the text is not base64 (an empty text decodes to nothing).
bool Unbase64(const std::string& text, std::string& bytes) {
    int length = 0;
    MallocText out(kx_encrypt::base64_decode(text.c_str(), &length));
    if (!out)
        return false;
    // Text that was given but yields no bytes is refused; only an empty text may decode to
    // nothing.
    if (length <= 0 && !text.empty())
        return false;
    // The length is passed explicitly because decoded records can contain zero bytes, at which a
    // plain C-string copy would stop.
    bytes.assign(out.get(), length > 0 ? static_cast<size_t>(length) : 0);
    return true;
}

// A null result from the helper becomes an empty string, so the path built around it then ends
// right after its '='.
std::string Escaped(const std::string& text) {
    MallocText out(common::local_easy_escape(text.c_str(), static_cast<int>(text.size())));
    return out ? std::string(out.get()) : std::string();
}

// A reply value that must be a JSON object (null counts as an empty one).
bool ParseObject(const std::string& value, Json::Value& root) {
    if (!common::JsonParse(value, root))
        return false;
    if (root.isNull())
        root = Json::Value(Json::objectValue);
    return root.isObject();
}

// A missing "state_code" counts as success here.
bool StateCodeOk(const Json::Value& root) {
    const Json::Value* code = common::JsonMember(root, "state_code");
    return code == nullptr || kxsdk::protocol::IsStateCode200(code);
}

}  // namespace

// ---- Output configuration ---------------------------------------------------------

void initOutputConfigMap(std::map<KX_InputType, std::string>& map) {
    map[KX_INPUT_WHITE_LIST] = "white_list";
    map[KX_INPUT_NOT_WHITE_LIST] = "not_white_list";
    map[KX_INPUT_NO_LICENCE] = "no_licence";
    map[KX_INPUT_BLACK_LIST] = "black_list";
    map[KX_INPUT_EXT_IOCTL1] = "ext_ioctl1";
    map[KX_INPUT_EXT_IOCTL2] = "ext_ioctl2";
    map[KX_INPUT_EXT_IOCTL3] = "ext_ioctl3";
    map[KX_INPUT_SPECIAL_PLATES] = "special_plates";
    map[KX_INPUT_EXT_IOCTL4] = "ext_ioctl4";
}

// Builds one member of the trigger_out object. A white list entry with out_56 and out_150 set to 1
// gives "white_list":[56,150]; with no output set the list is [] and the member is still written.
std::string getOutputConfigJson(const KX_LPRC_OutputConfig& entry) {
    const int32_t type = RawInputType(entry);
    // The raw number is checked before the cast, so only 0..8 is ever turned into the enum for the
    // lookup.
    if (type < 0 || type > 8)
        return std::string();
    std::map<KX_InputType, std::string> keys;
    initOutputConfigMap(keys);
    const auto key = keys.find(static_cast<KX_InputType>(type));
    if (key == keys.end())
        return std::string();
    std::string list;
    // OutputField needs a modifiable record, so the const entry is copied and the copy is only
    // read.
    KX_LPRC_OutputConfig copy = entry;
    for (int i = 0; i < 8; ++i) {
        // Only the exact value 1 counts as on; any other nonzero value is left out of the list.
        if (*OutputField(copy, i) == 1)
            list += std::to_string(kOutputCodes[i]) + ",";
    }
    if (!list.empty())
        list.pop_back();
    return "\"" + key->second + "\":[" + list + "]";
}

// Sets a field to 1 and never clears one, so the caller must zero the entry first to get exactly
// the listed outputs. An unknown code matches nothing and is ignored.
void setConfigValue(KX_LPRC_OutputConfig& entry, int code) {
    for (int i = 0; i < 8; ++i) {
        if (kOutputCodes[i] == code)
            *OutputField(entry, i) = 1;
    }
}

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
// ParseNtpValue relies on this when it counts its fields. Pieces are appended, so the vector
// should start empty.
void split(const std::string& text, const std::string& separators,
           std::vector<std::string>& pieces) {
    std::string piece;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    pieces.push_back(piece);
}

// Drops the first '[' and ']', cuts at commas and reads each piece as a number. "[56, 150]"
// becomes "56" and " 150", and strtol skips the blank. A piece without digits, such as "null",
// reads as 0, which is no known code and so changes nothing.
void parseOutputConfig(KX_LPRC_OutputConfig& entry, const std::string& text) {
    std::string list = text;
    const size_t open = list.find('[');
    if (open != std::string::npos)
        list.erase(open, 1);
    const size_t close = list.find(']');
    if (close != std::string::npos)
        list.erase(close, 1);
    std::vector<std::string> pieces;
    split(list, ",", pieces);
    for (const auto& piece : pieces) {
        errno = 0;
        const long code = strtol(piece.c_str(), nullptr, 10);
        // The range test comes before the narrowing to int. Where long has 64 bits, 4294967352
        // would otherwise shrink to 56 and switch on that output.
        if (errno != ERANGE && code >= -2147483647L - 1 && code <= 2147483647L)
            setConfigValue(entry, static_cast<int>(code));
    }
}

std::string strRemoveAll(const std::string& text, const std::string& part) {
    return common::strRemoveAll(text, part);
}

// ---- Coordinates and the rule table --------------------------------------------------

namespace kxsdk {
namespace protocol {

// The product is taken in 64 bits so that a large input cannot overflow before the test. 1999
// gives 32751 and fits, 2000 gives 32768 and does not, while -2000 gives exactly -32768 and still
// fits.
bool PerMilleFits(int32_t value) {
    const int64_t q = static_cast<int64_t>(value) * 16384 / 1000;
    return q >= -32768 && q <= 32767;
}

// The division drops the fraction, so 500 becomes 8192 and 333 becomes 5455 (from 5455.87).
// PerMilleFits must have accepted the value, or the cast would change it.
int16_t ToQ14(int32_t value) {
    return static_cast<int16_t>(static_cast<int64_t>(value) * 16384 / 1000);
}

// Adding 8192, half of 16384, rounds to the nearest thousandth and makes up for the truncation in
// ToQ14. For 5455, (5455000 + 8192) >> 14 is 333; without the addition it would come back as 332.
int32_t FromQ14(int16_t value) {
    return (static_cast<int32_t>(value) * 1000 + 8192) >> 14;
}

unsigned RuleCount(const _KX_IVS_RULE_CFG& rules) {
    return rules.rule_count < kMaxRules ? rules.rule_count : kMaxRules;
}

// Looks at no more than 32 bytes of the source, so the source needs no NUL within them. The target
// must have room for 32 bytes: up to 31 of the name and the NUL.
void CopyName(char* to, const char* from) {
    const void* nul = memchr(from, '\0', 32);
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - from) : 31;
    memcpy(to, from, n);
    to[n] = '\0';
}

bool PlaceRegion(_KX_IVS_RULE_CFG& rules, uint8_t enable, uint8_t aux_flag,
                 const KX_LPRC_VERTEX* vertices, unsigned count) {
    // Points beyond the twelfth are dropped here, while iTransRegionEx called directly refuses
    // such a count.
    if (count > kMaxPoints)
        count = kMaxPoints;
    const unsigned n = RuleCount(rules);
    // Starting at n marks "not found", since the search below can only yield a slot smaller than
    // n.
    unsigned slot = n;
    uint32_t new_count = rules.rule_count;
    for (unsigned i = 0; i < n; ++i) {
        if (rules.rules[i].rule_type == kRuleRegion) {
            slot = i;
            break;
        }
    }
    // With 3 rules and no region, slot 3 is used and the count becomes 4. With 8 rules and no
    // region, rule 7 is overwritten and the count stays 8.
    if (slot == n) {
        // No region yet: the next free slot, or the last rule when all are used.
        slot = n < kMaxRules ? n : kMaxRules - 1;
        new_count = n < kMaxRules ? n + 1 : kMaxRules;
    }
    // Conversion works on a copy, so a vertex that does not fit leaves the table as it was. The
    // copy starts from the slot's old polygon, so points past the new count keep their former
    // values.
    _KX_IVS_POLYGON polygon = rules.rules[slot].polygon;
    if (!session::iTransRegionEx(polygon, vertices, count))
        return false;
    // Written only now that the conversion has succeeded; moving it earlier would count a rule
    // that was never filled.
    rules.rule_count = new_count;
    _KX_IVS_RULE& rule = rules.rules[slot];
    rule.id = 255;
    rule.enable = enable;
    rule.aux_flag = aux_flag;
    memcpy(rule.name, kRegionName, sizeof(kRegionName));  // with its NUL at byte 12
    rule.rule_type = kRuleRegion;
    rule.reserved1[110 - 92] = 1;
    rule.reserved1[111 - 92] = 0;
    rule.polygon = polygon;
    return true;
}

bool RemoveRegion(_KX_IVS_RULE_CFG& rules) {
    const unsigned n = RuleCount(rules);
    for (unsigned i = 0; i < n; ++i) {
        if (rules.rules[i].rule_type != kRuleRegion)
            continue;
        // Closes the gap while keeping the order of the other rules. With 5 rules and the region
        // at 1, rules 2..4 move to 1..3 and the count becomes 4; slot 4 keeps its old bytes but no
        // longer counts as in use.
        for (unsigned j = i; j + 1 < n; ++j)
            rules.rules[j] = rules.rules[j + 1];
        rules.rule_count = n - 1;
        return true;
    }
    return false;
}

// The "0:" prefix goes inside the encoded bytes. DecodeRuleTable expects a reply without it, so it
// does not accept this function's own output for the same size.
std::string EncodeRuleTable(const void* table, size_t size) {
    std::string bytes("0:");
    bytes.append(static_cast<const char*>(table), size);
    return kx_encrypt::base64_encode(bytes);
}

bool DecodeRuleTable(const std::string& value, void* table, size_t size) {
    std::string bytes;
    // The exact size is required before the copy, so a shorter or longer reply leaves the table
    // untouched.
    if (!Unbase64(value, bytes) || bytes.size() != size)
        return false;
    memcpy(table, bytes.data(), size);
    return true;
}

// ---- Control channel -------------------------------------------------------------------

bool BuildCtrlBody(const KX_IVS_CTRL& ctrl, std::string& body) {
    // Checked before encoding, because the encoder reads length bytes from data.
    if (ctrl.length > sizeof(ctrl.data))
        return false;
    MallocText text(kx_encrypt::base64_encode(ctrl.data, static_cast<int>(ctrl.length)));
    if (!text)
        return false;
    // Two 32-bit numbers take at most 10 digits each, so with both colons and the NUL 23 bytes are
    // enough. Command 7 with the 3 bytes "abc" gives the body "7:3:YWJj".
    char head[48];
    snprintf(head, sizeof(head), "%lu:%lu:", static_cast<unsigned long>(ctrl.command),
             static_cast<unsigned long>(ctrl.length));
    body = std::string(head) + text.get();
    return true;
}

namespace {
// A decimal int as "%d" reads it, then the separator; false when there is none
// or the number does not fit.
bool ReadIntThen(const char*& p, char separator, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = strtol(p, &end, 10);
    if (end == p || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L || *end != separator)
        return false;
    out = v;
    // The pointer moves only on success, past the separator, so calls can be chained: after two of
    // them on "7:3:YWJj" it stands at the base64 text.
    p = end + 1;
    return true;
}
}  // namespace

// The announced length must equal the number of decoded bytes: "7:3:YWJj" is accepted and
// "7:4:YWJj" is not. The record is written only after every check, so a failure leaves it
// unchanged.
bool ParseCtrlValue(const std::string& value, KX_IVS_CTRL& ctrl) {
    const char* p = value.c_str();
    long command = 0, length = 0;
    // A zero length is refused, although BuildCtrlBody will write one; a reply has to carry data.
    if (!ReadIntThen(p, ':', command) || !ReadIntThen(p, ':', length) || length == 0)
        return false;
    std::string bytes;
    if (!Unbase64(p, bytes))
        return false;
    // The sign is tested first because a negative length converted to size_t would become a huge
    // number.
    if (length < 0 || bytes.size() != static_cast<size_t>(length) ||
        bytes.size() > sizeof(ctrl.data))
        return false;
    ctrl.command = static_cast<uint32_t>(command);
    ctrl.length = static_cast<uint32_t>(length);
    memset(ctrl.data, 0, sizeof(ctrl.data));
    memcpy(ctrl.data, bytes.data(), bytes.size());
    return true;
}

namespace {
// The data as text up to its first NUL, or up to the valid length when there is none. The length
// is capped at the 1016 bytes held, so an oversized value cannot lead past the array.
std::string CtrlText(const KX_IVS_CTRL& ctrl) {
    const size_t n = ctrl.length < sizeof(ctrl.data) ? ctrl.length : sizeof(ctrl.data);
    const void* nul = memchr(ctrl.data, '\0', n);
    const size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - ctrl.data) : n;
    return std::string(reinterpret_cast<const char*>(ctrl.data), len);
}
}  // namespace

// Splits at the first '@': "3@AB" gives preset 3 and list "AB", while plain "AB" gives preset -1.
// An index without digits reads as 0. On failure the record is not touched.
bool ParseProvinces(const KX_IVS_CTRL& ctrl, KX_LPRC_PROVINCE_INFO& info) {
    const std::string text = CtrlText(ctrl);
    const size_t at = text.find('@');
    std::string list;
    int32_t preset = -1;
    if (at != std::string::npos) {
        preset = static_cast<int32_t>(strtol(text.substr(0, at).c_str(), nullptr, 10));
        list = text.substr(at + 1);
    } else {
        list = text;
    }
    // The limit of 127 leaves room for the NUL, as the copy below writes size() + 1 bytes, at most
    // 128.
    if (list.empty() || list.size() > 127)
        return false;
    info.preset_index = preset;
    memcpy(info.provinces, list.c_str(), list.size() + 1);
    return true;
}

bool ParseCtrlUnsigned(const KX_IVS_CTRL& ctrl, unsigned int& out) {
    const std::string text = CtrlText(ctrl);
    char* end = nullptr;
    errno = 0;
    const unsigned long v = strtoul(text.c_str(), &end, 10);
    // The upper limit matters where unsigned long has 64 bits, as the cast would otherwise drop
    // the high half. Characters after the digits are ignored, so "12 ms" reads as 12.
    if (end == text.c_str() || errno == ERANGE || v > 0xFFFFFFFFul)
        return false;
    out = static_cast<unsigned int>(v);
    return true;
}

// ---- Trigger delay and output configuration ----------------------------------------------

std::string SetTriggerDelayPath(int delay) {
    // Even the longest int, 11 characters with its sign, leaves the text well under 192 bytes, so
    // it is not cut.
    char text[192];
    snprintf(text, sizeof(text),
             "{\"cmd_name\":\"trigger_type\",\"trigger_auto\":true,\"trigger_soft\":true,"
             "\"trigger_vloop\":true,\"trigger_delay\":%d,\"trigger_in\":[]}",
             delay);
    return std::string("/vb.htm?eventservercfg=") + text;
}

std::string GetTriggerDelayPath() {
    return "/vb.htm?geteventservercfg={\"cmd_name\":\"trigger_type\"}";
}

bool ParseTriggerDelay(const std::string& value, int& delay) {
    Json::Value root;
    if (!common::JsonParse(value, root))
        return false;
    const Json::Value* member = common::JsonMember(root, "trigger_delay");
    // A reply without the member is a success with delay 0, not an error.
    if (member == nullptr) {
        delay = 0;
        return true;
    }
    if (member->isBool()) {
        delay = member->asBool() ? 1 : 0;
        return true;
    }
    if (member->isIntegral() && member->isInt()) {
        delay = member->asInt();
        return true;
    }
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. 2.7 becomes 2, and 3000000000 ends in false.
    if (member->isDouble() && member->asDouble() >= -2147483648.0 &&
        member->asDouble() < 2147483648.0) {
        delay = static_cast<int>(member->asDouble());
        return true;
    }
    return false;
}

std::string SetOutputConfigPath(const KX_OutputConfigInfo& info) {
    std::string members;
    // All entries are checked before any text is built, so one type of 9 or more cancels the whole
    // request. A negative type passes here, but getOutputConfigJson gives it an empty text and it
    // is merely left out.
    for (const auto& entry : info.configs) {
        if (RawInputType(entry) >= 9)
            return std::string();
    }
    for (const auto& entry : info.configs) {
        const std::string text = getOutputConfigJson(entry);
        if (!text.empty())
            members += text + ",";
    }
    std::string body = "{";
    if (!members.empty()) {
        members.pop_back();
        body += members + ",";
    }
    body += "\"cmd_name\":\"trigger_out\",\"offline_alarm\":[]}";
    return "/vb.htm?eventservercfg=" + body;
}

std::string GetOutputConfigPath() {
    return "/vb.htm?geteventservercfg={\"cmd_name\":\"trigger_out\"}";
}

// Rebuilds all nine entries in input type order. Each is cleared first because parseOutputConfig
// only switches fields on; a key absent from the reply therefore leaves its outputs at 0. A reply
// of null clears them all and still succeeds.
bool ParseOutputConfigValue(const std::string& value, KX_OutputConfigInfo& info) {
    Json::Value root;
    if (!ParseObject(value, root))
        return false;
    std::map<KX_InputType, std::string> keys;
    initOutputConfigMap(keys);
    for (int i = 0; i < 9; ++i) {
        KX_LPRC_OutputConfig& entry = info.configs[i];
        memset(&entry, 0, sizeof(entry));
        const Json::Value* member =
            common::JsonMember(root, keys[static_cast<KX_InputType>(i)].c_str());
        // The array is turned back into text because parseOutputConfig reads text; any line breaks
        // or blanks before a number are skipped there.
        const std::string text = member ? member->toStyledString() : std::string("null");
        parseOutputConfig(entry, text);
        entry.input_type = static_cast<KX_InputType>(i);
    }
    return true;
}

// ---- NTP, special plates, LED compensation ---------------------------------------------

std::string NtpText(const char* server, bool enable, int interval) {
    // Gives "host:60:1" for an enabled server with interval 60. The text is not encoded here,
    // while ParseNtpValue expects the same layout in base64. The server pointer must not be null.
    return std::string(server) + ":" + std::to_string(interval) + ":" + (enable ? "1" : "0");
}

bool ParseNtpValue(const std::string& value, char* server, int size, bool& enable, int& interval) {
    std::string text;
    if (!Unbase64(value, text))
        return false;
    text = std::string(text.c_str());  // up to a NUL, as a text
    std::vector<std::string> pieces;
    split(text, ":", pieces);
    // Exactly three fields are required, so a server name that itself contains a colon is refused.
    // A size of 0 is refused because even an empty name needs its NUL.
    if (pieces.size() != 3 || size <= 0)
        return false;
    interval = static_cast<int>(strtol(pieces[1].c_str(), nullptr, 10));
    enable = pieces[2] == "1";
    // A name longer than the buffer is cut to size - 1 bytes, and the call still succeeds.
    const size_t n = pieces[0].size() < static_cast<size_t>(size - 1)
                         ? pieces[0].size()
                         : static_cast<size_t>(size - 1);
    memcpy(server, pieces[0].data(), n);
    server[n] = '\0';
    return true;
}

std::string SetSpecialPlatesPath(const char* switches, int count) {
    const int n = count < 20 ? count : 20;
    Json::Value root(Json::objectValue);
    root["type"] = "set_special_plates";
    // With nothing to send, "plates" is null rather than an empty array.
    if (n <= 0) {
        root["plates"] = Json::Value();
    } else {
        Json::Value plates(Json::arrayValue);
        for (int i = 0; i < n; ++i) {
            Json::Value plate(Json::objectValue);
            plate["index"] = i;
            // Going through signed char makes byte 0xFF go out as -1 whether or not plain char is
            // signed on the platform.
            plate["status"] = static_cast<int>(static_cast<signed char>(switches[i]));
            plates.append(plate);
        }
        root["plates"] = plates;
    }
    return "/vb.htm?getspesialplates=" + Escaped(common::JsonWriteCompact(root));
}

std::string GetSpecialPlatesPath() {
    return "/vb.htm?getspesialplates={\"type\":\"get_special_plates\"}";
}

bool ParseSpecialPlatesValue(const std::string& value, char* switches, int size) {
    Json::Value root;
    if (!common::JsonParse(value, root))
        return false;
    const Json::Value* plates = common::JsonGetArray(root, "plates");
    // The buffer must be larger than the number of plates, so 20 plates need a size of at least
    // 21.
    if (plates == nullptr || size <= 0 || plates->size() >= static_cast<unsigned>(size))
        return false;
    for (Json::ArrayIndex i = 0; i < plates->size(); ++i) {
        int status = 0;
        // Results go by position in the array, and the "index" member is not consulted. An entry
        // without a readable status leaves the caller's byte as it was.
        if (common::JsonGetInt((*plates)[i], "status", status))
            switches[i] = static_cast<char>(status & 0xFF);
    }
    return true;
}

namespace {
// The first six entries of kOutputCodes in the same order; here a position is an index into the
// caller's outputs array.
const int kLedCodes[6] = {56, 40, 150, 171, 177, 173};
}

std::string SetLedPath(bool enable, int ivt_time, int delay_time, int delay_out_time,
                       const char* inputs, int input_count, const char* outputs, int output_count) {
    Json::Value root(Json::objectValue);
    root["type"] = "set_led_complensating";
    root["comp_enable"] = enable ? 1 : 0;
    root["ivt_time"] = ivt_time;
    // ParseLedValue reads the same "dealy_" spelling, so the keys in both functions have to stay
    // identical.
    root["dealy_time"] = delay_time;
    root["dealy_out_time"] = delay_out_time;
    Json::Value in(Json::arrayValue);
    // Inputs are sent as positions but outputs as codes: inputs {1,0,1} give [0,2], and outputs
    // {0,1} give [40].
    for (int i = 0; i < input_count; ++i) {
        if (inputs[i] == 1)
            in.append(i);
    }
    Json::Value out(Json::arrayValue);
    for (int i = 0; i < output_count && i < 6; ++i) {
        if (outputs[i] == 1)
            out.append(kLedCodes[i]);
    }
    root["gpio_in"] = in;
    root["gpio_out"] = out;
    return "/vb.htm?ledcomplensating=" + Escaped(common::JsonWriteCompact(root));
}

std::string GetLedPath() {
    return "/vb.htm?ledcomplensating={\"type\":\"get_led_complensating\"}";
}

// Flags are only set to 1, so the caller must clear both arrays beforehand. Inputs needs room for
// 3 bytes and outputs for 6. Unknown codes and positions are ignored without failing the call.
bool ParseLedValue(const std::string& value, bool& enable, int& ivt_time, int& delay_time,
                   int& delay_out_time, char* inputs, char* outputs) {
    Json::Value root;
    if (!common::JsonParse(value, root))
        return false;
    int v = 0;
    if (common::JsonGetInt(root, "comp_enable", v))
        enable = v == 1;
    common::JsonGetInt(root, "ivt_time", ivt_time);
    common::JsonGetInt(root, "dealy_time", delay_time);
    common::JsonGetInt(root, "dealy_out_time", delay_out_time);
    if (const Json::Value* in = common::JsonGetArray(root, "gpio_in")) {
        for (const auto& e : *in) {
            if (common::JsonAsInt(e, v) && v >= 0 && v <= 2)
                inputs[v] = 1;
        }
    }
    if (const Json::Value* out = common::JsonGetArray(root, "gpio_out")) {
        for (const auto& e : *out) {
            if (!common::JsonAsInt(e, v))
                continue;
            for (int i = 0; i < 6; ++i) {
                if (kLedCodes[i] == v)
                    outputs[i] = 1;
            }
        }
    }
    return true;
}

}  // namespace protocol

// ---- Coordinate conversions of the session namespace ---------------------------------------

namespace session {

// Checks every coordinate in a first pass and writes in a second, so a bad last vertex cannot
// leave a half-converted polygon. A count of 0 is valid even with null vertices and sets an empty
// polygon.
bool iTransRegionEx(_KX_IVS_POLYGON& polygon, const KX_LPRC_VERTEX* vertices, unsigned count) {
    if (count > kMaxPoints || (count > 0 && vertices == nullptr))
        return false;
    for (unsigned k = 0; k < count; ++k) {
        if (!protocol::PerMilleFits(vertices[k].x) || !protocol::PerMilleFits(vertices[k].y))
            return false;
    }
    for (unsigned k = 0; k < count; ++k) {
        polygon.points[k].x = protocol::ToQ14(vertices[k].x);
        polygon.points[k].y = protocol::ToQ14(vertices[k].y);
    }
    polygon.point_count = count;
    return true;
}

bool iTransRegion(_KX_IVS_POLYGON& polygon, const KX_LPRC_VERTEX* vertices) {
    return iTransRegionEx(polygon, vertices, 4);
}

bool iTransVertex(KX_LPRC_VERTEX* vertices, const _KX_IVS_POLYGON& polygon) {
    if (polygon.point_count < 4)
        return false;
    for (int k = 0; k < 4; ++k) {
        vertices[k].x = protocol::FromQ14(polygon.points[k].x);
        vertices[k].y = protocol::FromQ14(polygon.points[k].y);
    }
    return true;
}

// Despite the word append, an existing region is replaced in place; the table grows only when it
// has none and a slot is free.
bool iAppendROIToRules(_KX_IVS_RULE_CFG& rules, const KX_LPRC_ROI& roi) {
    return protocol::PlaceRegion(rules, roi.enable, roi.aux_flag, roi.vertices, 4);
}

}  // namespace session
}  // namespace kxsdk

// ---- Camera commands ---------------------------------------------------------------------------

std::string CommondAnalysis::ForceTriggerRequst() {
    Json::Value root(Json::objectValue);
    root["cmd"] = "trigger";
    return common::JsonWriteStyled(root);
}

std::string CommondAnalysis::GeneratQueryPlateIoResultByIdsCmd(int* ids, int count) {
    Json::Value root(Json::objectValue);
    root["cmd"] = "search_io_ctrl";
    root["id"] = kxsdk::protocol::kRequestId;
    Json::Value body(Json::objectValue);
    body["type"] = "get_io_ctrl_by_id";
    Json::Value list(Json::arrayValue);
    // A null list or a count of 0 or less gives an empty "plate_id" array instead of an error.
    for (int i = 0; ids != nullptr && i < count; ++i)
        list.append(ids[i]);
    body["plate_id"] = list;
    root["body"] = body;
    return common::JsonWriteStyled(root);
}

bool CommondAnalysis::ParsePlateIoResultRespond(std::string& text, KX_PLATE_IO_RESULT* results,
                                                int count) {
    Json::Value root;
    if (!common::JsonParse(text, root) || !root.isObject())
        return false;
    if (!StateCodeOk(root))
        return false;
    const Json::Value* body = common::JsonGetObject(root, "body");
    const Json::Value* data = body ? common::JsonGetArray(*body, "data") : nullptr;
    // A successful reply without a data array is accepted, and the results stay untouched.
    if (data == nullptr)
        return true;
    // More entries than the caller has room for fail the whole call before anything is written,
    // rather than being cut.
    if (results == nullptr || count < 0 || data->size() > static_cast<unsigned>(count))
        return false;
    for (Json::ArrayIndex i = 0; i < data->size(); ++i) {
        const Json::Value& e = (*data)[i];
        // The result index follows the data position, so a skipped element leaves its own slot
        // unchanged and the later ones do not move up.
        if (!e.isObject())
            continue;
        KX_PLATE_IO_RESULT& r = results[i];
        int id = 0;
        if (common::JsonGetInt(e, "plate_id", id))
            r.plate_id = id;
        std::string ivs, bytes;
        if (common::JsonGetString(e, "ivs_data", ivs) && Unbase64(ivs, bytes)) {
            // Copies the smaller of the two sizes: surplus bytes are dropped, and a short block
            // leaves the rest of the plate record as it was.
            const size_t n = bytes.size() < sizeof(r.plate) ? bytes.size() : sizeof(r.plate);
            memcpy(&r.plate, bytes.data(), n);
        }
        const Json::Value* io = common::JsonGetArray(e, "io_ctrl");
        // Any number of entries other than 1..4 skips only the IO part; the plate id and plate
        // data already stored remain.
        if (io == nullptr || io->size() < 1 || io->size() > 4)
            continue;
        for (Json::ArrayIndex j = 0; j < io->size(); ++j) {
            int v = 0;
            if (common::JsonGetInt((*io)[j], "io", v))
                r.io_ctrl[j].io = v;
            if (common::JsonGetInt((*io)[j], "ctrl_type", v))
                r.io_ctrl[j].ctrl_type = v;
        }
    }
    return true;
}
