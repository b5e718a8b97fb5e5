/*
 * Turns plate settings into camera requests and parses the answers back. Plain settings go through
 * the get and post helpers, numbered commands travel in a KX_IVS_CTRL through SetCtrlData and
 * GetCtrlData, and ForceTriggerEx and QueryPlateIoResultByIDs use session->Call. Virtual loops and
 * the region of interest share one rule table: a setter takes rule_mutex_, reads the table into
 * rules_, edits it and writes it back whole. So rules_ is working space refreshed by each such
 * call, not a cache, and the lock has to span reading, editing and writing.
 */
#include "session/lpr_device/results/plate_config.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "common/string_helpers.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"
#include "rpc/request.h"
#include "session/lpr_device/lpr_device.h"

namespace kxsdk {
namespace session {

namespace {

using protocol::PerMilleFits;

// Loops and the region sit in the same table and are told apart only by rule_type, so each reader
// filters on one of these two values.
constexpr uint32_t kRuleLoop = 4;
constexpr uint32_t kRuleRegion = 5;
// Bounds both the loops copied out to a caller and the loops SetVirtualLoopEx accepts.
constexpr unsigned kMaxRules = 8;
// Bounds the polygon points of the Ex forms in both directions; the plain forms work with four.
constexpr unsigned kMaxPoints = 12;
constexpr int kCallSeconds = 4;

int GetAccepted(lpr_device& session, const std::string& path) {
    std::string reply;
    int status = 0;
    const bool done = session.get(path, reply, status);
    // CgiAccepted sees the transport result, the HTTP status and the reply text together, so a
    // failure at one of these levels ends in the same -1.
    return common::CgiAccepted(done, status, reply) ? 0 : -1;
}

bool GetValue(lpr_device& session, const std::string& path, std::string& value) {
    std::string reply;
    int status = 0;
    const bool done = session.get(path, reply, status);
    // The value is looked for only in an accepted reply, so callers may use it only when this
    // returns true.
    return common::CgiAccepted(done, status, reply) && common::CgiOneValue(reply, value);
}

int PostAccepted(lpr_device& session, const std::string& path, const std::string& body) {
    std::string reply;
    int status = 0;
    const bool done = session.post(path, body, reply, status);
    return common::CgiAccepted(done, status, reply) ? 0 : -1;
}

bool VerticesFit(const KX_LPRC_VERTEX* vertices, unsigned count) {
    // A count of 0 passes, as there is no vertex to refuse. The count must already be bounded by
    // the caller, because it decides how far the array is read.
    for (unsigned k = 0; k < count; ++k) {
        if (!PerMilleFits(vertices[k].x) || !PerMilleFits(vertices[k].y))
            return false;
    }
    return true;
}

// The checks every loop must pass before anything is sent.
bool LoopSettingsValid(uint32_t loop_param, uint32_t min_width, uint32_t max_width) {
    // Widths 45 and 600 pass together, while 300 and 300 fail because the maximum must be the
    // larger. The three tests combined keep the minimum within 45..599 and the maximum within
    // 46..600.
    return loop_param <= 255 && min_width >= 45 && max_width <= 600 && max_width > min_width;
}

void ClearCtrl(KX_IVS_CTRL& ctrl) {
    // Callers then set only what their command needs; length and data stay zero for a command
    // without data.
    memset(&ctrl, 0, sizeof(ctrl));
}

// Writes the loop settings shared by both record forms into a slot.
template <typename Loop>
void FillLoopSlot(_KX_IVS_RULE& rule, const Loop& loop) {
    rule.id = loop.id;
    rule.enable = loop.enable;
    rule.aux_flag = loop.aux_flag;
    protocol::CopyName(rule.name, loop.name);
    rule.loop_in_use = 1;
    // The setters have already refused values over 255 through LoopSettingsValid; the clamp keeps
    // the narrowing from wrapping, where 256 would become 0.
    rule.loop_param = static_cast<uint8_t>(loop.loop_param > 255 ? 255 : loop.loop_param);
    rule.rule_type = kRuleLoop;
    // Only the low byte is kept: 258 would be stored as 2.
    rule.direction = static_cast<uint8_t>(loop.direction & 0xFF);
    // Both widths fit 16 bits because LoopSettingsValid limits them to 600.
    rule.min_plate_width = static_cast<uint16_t>(loop.min_plate_width);
    rule.max_plate_width = static_cast<uint16_t>(loop.max_plate_width);
}

template <typename Loop>
void FillLoopEntry(Loop& loop, const _KX_IVS_RULE& rule) {
    // Counterpart of FillLoopSlot. The vertices are left to the caller, since the two record forms
    // hold them differently.
    loop.id = rule.id;
    loop.enable = rule.enable;
    loop.aux_flag = rule.aux_flag;
    protocol::CopyName(loop.name, rule.name);
    // Only 1 and 2 are passed on; another stored direction is reported as 0.
    loop.direction = rule.direction == 1 ? 1 : rule.direction == 2 ? 2 : 0;
    loop.loop_param = rule.loop_param;
    loop.max_plate_width = rule.max_plate_width;
    loop.min_plate_width = rule.min_plate_width;
}

}  // namespace

LprPlateConfig::LprPlateConfig(std::weak_ptr<lpr_device> session) : session_(std::move(session)) {
    // Zeroes the whole table, so its rule count is 0 until a first read fills it.
    memset(&rules_, 0, sizeof(rules_));
}

// ---- Control channel -------------------------------------------------------------------

int LprPlateConfig::SetCtrlData(KX_IVS_CTRL* ctrl) {
    auto session = session_.lock();
    std::string body;
    // The order of the tests matters: the body is built from *ctrl, so the null check has to come
    // first.
    if (!session || ctrl == nullptr || !protocol::BuildCtrlBody(*ctrl, body))
        return -1;
    return PostAccepted(*session, "/ivsctrl.php", body);
}

int LprPlateConfig::GetCtrlData(KX_IVS_CTRL* ctrl) {
    auto session = session_.lock();
    std::string body;
    // The struct is both question and answer: its command goes out in the body, and ParseCtrlValue
    // then fills the same struct from the reply. Callers must set the command before the call and
    // read the data only after 0.
    if (!session || ctrl == nullptr || !protocol::BuildCtrlBody(*ctrl, body))
        return -1;
    std::string reply, value;
    int status = 0;
    const bool done = session->post("/getivsctrl.php", body, reply, status);
    if (!common::CgiAccepted(done, status, reply) || !common::CgiOneValue(reply, value))
        return -1;
    return protocol::ParseCtrlValue(value, *ctrl) ? 0 : -1;
}

int LprPlateConfig::ForceTrigger() {
    KX_IVS_CTRL ctrl;
    ClearCtrl(ctrl);
    ctrl.command = 1;
    // Only the command number is set, so it goes out with length 0 and zeroed data.
    return SetCtrlData(&ctrl);
}

int LprPlateConfig::ForceTriggerEx() {
    auto session = session_.lock();
    if (!session || !session->IsConnect())
        return -1;
    auto request = std::make_shared<rpc::Request>("trigger", CommondAnalysis::ForceTriggerRequst());
    // No answer is requested, so success below is judged by whether the request was sent, not by
    // has_reply. A 0 therefore does not say that the camera has acted on it.
    request->set_need_ret(false);
    auto reply = session->Call(request, kCallSeconds);
    // Not even written (the channel's output is full or the link is down).
    return reply && reply->sent ? 0 : -1;
}

int LprPlateConfig::GetSupportedProvinces(KX_LPRC_PROVINCE_INFO* info) {
    if (info == nullptr)
        return -1;
    KX_IVS_CTRL ctrl;
    ClearCtrl(ctrl);
    ctrl.command = 2;
    // The list comes back in the same ctrl that carried the command, and ParseProvinces unpacks it
    // into the caller's struct.
    if (GetCtrlData(&ctrl) != 0)
        return -1;
    return protocol::ParseProvinces(ctrl, *info) ? 0 : -1;
}

int LprPlateConfig::PresetProvinceIndex(int index) {
    KX_IVS_CTRL ctrl;
    ClearCtrl(ctrl);
    ctrl.command = 3;
    ctrl.length = 4;
    // Every negative index is sent as -1, which becomes four bytes of 255.
    const int32_t v = index < 0 ? -1 : index;
    const uint32_t u = static_cast<uint32_t>(v);
    // Lowest byte first, independent of the host's byte order: 258 goes out as 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i)
        ctrl.data[i] = static_cast<uint8_t>(u >> (8 * i));
    return SetCtrlData(&ctrl);
}

namespace {
int ReadUnsigned(LprPlateConfig& config, uint32_t command, unsigned int* out) {
    if (out == nullptr)
        return -1;
    KX_IVS_CTRL ctrl;
    ClearCtrl(ctrl);
    ctrl.command = command;
    if (config.GetCtrlData(&ctrl) != 0)
        return -1;
    // Parsed into a local first, so the caller's value changes only on success.
    unsigned int v = 0;
    if (!protocol::ParseCtrlUnsigned(ctrl, v))
        return -1;
    *out = v;
    return 0;
}

int WriteText(LprPlateConfig& config, uint32_t command, const char* text) {
    KX_IVS_CTRL ctrl;
    ClearCtrl(ctrl);
    ctrl.command = command;
    const size_t n = strlen(text);
    // The terminator is copied and counted: "12" is sent with length 3. The text must fit in
    // ctrl.data with its terminator; the two callers here pass one formatted number of at most 11
    // characters.
    memcpy(ctrl.data, text, n + 1);
    ctrl.length = static_cast<uint32_t>(n + 1);
    return config.SetCtrlData(&ctrl);
}
}  // namespace

int LprPlateConfig::GetPlateTrigType(unsigned int* type) {
    // Mind the numbers when adding commands: here reading is 4 and writing 5, while for the rec
    // type reading is 8 and writing 7.
    return ReadUnsigned(*this, 4, type);
}

int LprPlateConfig::SetPlateTrigType(unsigned int type) {
    char text[16];
    // Unsigned format: the largest value is ten digits, which fits the 16-byte buffer.
    snprintf(text, sizeof(text), "%u", type);
    return WriteText(*this, 5, text);
}

int LprPlateConfig::GetPlateRecType(unsigned int* type) {
    return ReadUnsigned(*this, 8, type);
}

int LprPlateConfig::SetPlateRecType(unsigned int type) {
    char text[16];
    // Formatted as signed, unlike the trig type: 4294967295 is sent as "-1" where int has 32 bits.
    snprintf(text, sizeof(text), "%d", static_cast<int>(type));
    return WriteText(*this, 7, text);
}

int LprPlateConfig::SetTriggerDelay(int delay) {
    auto session = session_.lock();
    if (!session)
        return -1;
    return GetAccepted(*session, protocol::SetTriggerDelayPath(delay));
}

int LprPlateConfig::GetTriggerDelay(int* delay) {
    auto session = session_.lock();
    std::string value;
    // The tests run left to right, so a null pointer or an ended session is refused before a
    // request goes out.
    if (!session || delay == nullptr || !GetValue(*session, protocol::GetTriggerDelayPath(), value))
        return -1;
    int v = 0;
    if (!protocol::ParseTriggerDelay(value, v))
        return -1;
    *delay = v;
    return 0;
}

// ---- Rule table ------------------------------------------------------------------------

namespace {
// Handles the table as plain bytes with a size, so one helper serves both the normal and the Ex
// struct. The size must be that of the struct behind the pointer.
bool ReadTable(lpr_device& session, const char* path, void* table, size_t size) {
    std::string value;
    return GetValue(session, path, value) && protocol::DecodeRuleTable(value, table, size);
}

int WriteTable(lpr_device& session, const char* path, const void* table, size_t size) {
    const std::string body = protocol::EncodeRuleTable(table, size);
    // An empty body means the table could not be encoded; stopping here keeps an empty table from
    // being posted.
    if (body.empty())
        return -1;
    return PostAccepted(session, path, body);
}
}  // namespace

int LprPlateConfig::GetEventRule(_KX_IVS_RULE_CFG* rules) {
    auto session = session_.lock();
    if (!session || rules == nullptr)
        return -1;
    // Decodes straight into the caller's struct. The working table rules_ is not involved, so
    // rule_mutex_ is not needed.
    return ReadTable(*session, "/geteventrule.php?channel=0", rules, sizeof(*rules)) ? 0 : -1;
}

int LprPlateConfig::SetEventRule(_KX_IVS_RULE_CFG* rules) {
    auto session = session_.lock();
    if (!session || rules == nullptr)
        return -1;
    return WriteTable(*session, "/seteventrule.php", rules, sizeof(*rules));
}

int LprPlateConfig::GetEventRuleEx(_KX_IVS_RULE_CFG_EX* rules) {
    auto session = session_.lock();
    if (!session || rules == nullptr)
        return -1;
    // Same path as GetEventRule, but with its own address and the larger form's own size; the two
    // must be changed together.
    return ReadTable(*session, "/geteventruleex.php?channel=0", rules, sizeof(*rules)) ? 0 : -1;
}

int LprPlateConfig::SetEventRuleEx(_KX_IVS_RULE_CFG_EX* rules) {
    auto session = session_.lock();
    if (!session || rules == nullptr)
        return -1;
    return WriteTable(*session, "/seteventruleex.php", rules, sizeof(*rules));
}

int LprPlateConfig::ReadWorkingTable(lpr_device& session) {
    // Overwrites rules_, so rule_mutex_ must be held by the caller from here until it has finished
    // with the table.
    return ReadTable(session, "/geteventrule.php?channel=0", &rules_, sizeof(rules_)) ? 0 : -1;
}

int LprPlateConfig::WriteWorkingTable(lpr_device& session) {
    // Sends the whole table, including rules the caller did not touch. It must therefore follow a
    // successful ReadWorkingTable under the same lock.
    return WriteTable(session, "/seteventrule.php", &rules_, sizeof(rules_));
}

int LprPlateConfig::GetVirtualLoop(KX_LPRC_VIRTUAL_LOOPS* loops) {
    auto session = session_.lock();
    if (!session || loops == nullptr)
        return -1;
    // Held until the copy is done: another call reading its own table would otherwise replace
    // rules_ while the references below point into it.
    common::MutexGuard guard(rule_mutex_);
    if (ReadWorkingTable(*session) != 0)
        return -1;
    unsigned count = 0;
    const unsigned n = protocol::RuleCount(rules_);
    for (unsigned i = 0; i < n && count < kMaxRules; ++i) {
        const _KX_IVS_RULE& rule = rules_.rules[i];
        // Passes over the region and loop slots that are not in use.
        if (rule.rule_type != kRuleLoop || rule.loop_in_use == 0)
            continue;
        // Indexed by count, not i, so skipped rules leave no gaps: with a region in slot 0 and
        // loops in slots 1 and 2, the caller gets entries 0 and 1. An entry whose vertices do not
        // convert is reused by the next loop.
        KX_LPRC_VIRTUAL_LOOP& loop = loops->loops[count];
        // A loop of fewer than 4 points is not listed here.
        if (!iTransVertex(loop.vertices, rule.polygon))
            continue;
        FillLoopEntry(loop, rule);
        ++count;
    }
    // A table without loops is a success with count 0; the remaining entries of the caller's array
    // are not cleared.
    loops->count = count;
    return 0;
}

int LprPlateConfig::GetVirtualLoopEx(KX_LPRC_VIRTUAL_LOOPS_EX* loops) {
    auto session = session_.lock();
    if (!session || loops == nullptr)
        return -1;
    common::MutexGuard guard(rule_mutex_);
    if (ReadWorkingTable(*session) != 0)
        return -1;
    unsigned count = 0;
    const unsigned n = protocol::RuleCount(rules_);
    for (unsigned i = 0; i < n && count < kMaxRules; ++i) {
        const _KX_IVS_RULE& rule = rules_.rules[i];
        if (rule.rule_type != kRuleLoop || rule.loop_in_use == 0)
            continue;
        KX_LPRC_VIRTUAL_LOOP_EX& loop = loops->loops[count];
        FillLoopEntry(loop, rule);
        // The stored count is capped before it is used as a loop bound: 15 points are read as 12.
        // Unlike GetVirtualLoop, loops of fewer than four points are listed too.
        const unsigned points =
            rule.polygon.point_count < kMaxPoints ? rule.polygon.point_count : kMaxPoints;
        loop.vertex_count = points;
        for (unsigned k = 0; k < points; ++k) {
            loop.vertices[k].x = protocol::FromQ14(rule.polygon.points[k].x);
            loop.vertices[k].y = protocol::FromQ14(rule.polygon.points[k].y);
        }
        ++count;
    }
    loops->count = count;
    return 0;
}

int LprPlateConfig::SetVirtualLoop(const KX_LPRC_VIRTUAL_LOOPS* loops) {
    auto session = session_.lock();
    // This form takes one loop at most. A count of 0 is valid and removes the loops, keeping the
    // region that is found below.
    if (!session || loops == nullptr || loops->count > 1)
        return -1;
    // The checks run before the lock and the first request, so a bad loop costs no traffic and
    // leaves the camera's table unchanged.
    for (unsigned i = 0; i < loops->count; ++i) {
        const KX_LPRC_VIRTUAL_LOOP& loop = loops->loops[i];
        if (!LoopSettingsValid(loop.loop_param, loop.min_plate_width, loop.max_plate_width) ||
            !VerticesFit(loop.vertices, 4))
            return -1;
    }
    common::MutexGuard guard(rule_mutex_);
    KX_LPRC_ROI roi;
    memset(&roi, 0, sizeof(roi));
    // The loops are written from slot 0 up and may overwrite the region, so it is saved first. The
    // same call loads rules_. On -2 nothing was loaded and writing would send stale rules; -1 only
    // means there is no region to put back.
    const int region = GetROILocked(*session, &roi);
    if (region == -2)
        return -1;
    // Rules beyond the new count drop out of the table. Fields that FillLoopSlot does not set keep
    // what was read for that slot.
    rules_.rule_count = loops->count;
    for (unsigned i = 0; i < loops->count; ++i) {
        _KX_IVS_RULE& rule = rules_.rules[i];
        FillLoopSlot(rule, loops->loops[i]);
        iTransRegion(rule.polygon, loops->loops[i].vertices);
    }
    // The saved region goes back in after the loops. If that fails, the call ends before the
    // write, so the camera keeps its old table; the edited rules_ does no harm because the next
    // operation reads it afresh.
    if (region == 0 && !iAppendROIToRules(rules_, roi))
        return -1;
    return WriteWorkingTable(*session);
}

int LprPlateConfig::SetVirtualLoopEx(const KX_LPRC_VIRTUAL_LOOPS_EX* loops) {
    auto session = session_.lock();
    if (!session || loops == nullptr || loops->count > kMaxRules)
        return -1;
    for (unsigned i = 0; i < loops->count; ++i) {
        const KX_LPRC_VIRTUAL_LOOP_EX& loop = loops->loops[i];
        // vertex_count is tested before VerticesFit, which uses it as its loop bound; in the other
        // order, a count of 13 would read past the 12 points allowed.
        if (!LoopSettingsValid(loop.loop_param, loop.min_plate_width, loop.max_plate_width) ||
            loop.vertex_count > kMaxPoints || !VerticesFit(loop.vertices, loop.vertex_count))
            return -1;
    }
    common::MutexGuard guard(rule_mutex_);
    KX_LPRC_ROI_EX roi;
    memset(&roi, 0, sizeof(roi));
    // Saves the region in its Ex form, so a polygon of up to 12 points survives the rewrite
    // instead of being cut to four.
    const int region = GetROIExLocked(*session, &roi);
    if (region == -2)
        return -1;
    rules_.rule_count = loops->count;
    for (unsigned i = 0; i < loops->count; ++i) {
        _KX_IVS_RULE& rule = rules_.rules[i];
        FillLoopSlot(rule, loops->loops[i]);
        iTransRegionEx(rule.polygon, loops->loops[i].vertices, loops->loops[i].vertex_count);
    }
    // Placed only when a region was found. A failure returns before the write, leaving the
    // camera's table as it was.
    if (region == 0 &&
        !protocol::PlaceRegion(rules_, roi.enable, roi.aux_flag, roi.vertices, roi.vertex_count))
        return -1;
    return WriteWorkingTable(*session);
}

// 0 with the region, -1 when the table holds none, -2 when the table could not be read.
int LprPlateConfig::GetROILocked(lpr_device& session, KX_LPRC_ROI* roi) {
    if (ReadWorkingTable(session) != 0)
        return -2;
    const unsigned n = protocol::RuleCount(rules_);
    for (unsigned i = 0; i < n; ++i) {
        const _KX_IVS_RULE& rule = rules_.rules[i];
        // The plain form has four vertices, so a region with fewer points cannot fill it and the
        // search goes on.
        if (rule.rule_type != kRuleRegion || rule.polygon.point_count < 4)
            continue;
        roi->enable = rule.enable;
        roi->aux_flag = rule.aux_flag;
        iTransVertex(roi->vertices, rule.polygon);
        return 0;
    }
    return -1;
}

int LprPlateConfig::GetROIExLocked(lpr_device& session, KX_LPRC_ROI_EX* roi) {
    // Same result codes as GetROILocked, on which SetVirtualLoopEx relies to tell a missing region
    // from a failed read.
    if (ReadWorkingTable(session) != 0)
        return -2;
    const unsigned n = protocol::RuleCount(rules_);
    for (unsigned i = 0; i < n; ++i) {
        const _KX_IVS_RULE& rule = rules_.rules[i];
        if (rule.rule_type != kRuleRegion)
            continue;
        roi->enable = rule.enable;
        roi->aux_flag = rule.aux_flag;
        // Takes the first region whatever its number of points, capped at 12.
        const unsigned points =
            rule.polygon.point_count < kMaxPoints ? rule.polygon.point_count : kMaxPoints;
        roi->vertex_count = points;
        for (unsigned k = 0; k < points; ++k) {
            roi->vertices[k].x = protocol::FromQ14(rule.polygon.points[k].x);
            roi->vertices[k].y = protocol::FromQ14(rule.polygon.points[k].y);
        }
        return 0;
    }
    return -1;
}

int LprPlateConfig::GetROI(KX_LPRC_ROI* roi) {
    auto session = session_.lock();
    if (!session || roi == nullptr)
        return -1;
    common::MutexGuard guard(rule_mutex_);
    // Outside callers get -1 both for no region and for a failed read; only the loop setters need
    // the difference.
    return GetROILocked(*session, roi) == 0 ? 0 : -1;
}

int LprPlateConfig::GetROIEx(KX_LPRC_ROI_EX* roi) {
    auto session = session_.lock();
    if (!session || roi == nullptr)
        return -1;
    common::MutexGuard guard(rule_mutex_);
    return GetROIExLocked(*session, roi) == 0 ? 0 : -1;
}

int LprPlateConfig::SetROI(const KX_LPRC_ROI* roi) {
    auto session = session_.lock();
    // A null roi is allowed and asks for removal, so vertices are checked only when there is one.
    if (!session || (roi != nullptr && !VerticesFit(roi->vertices, 4)))
        return -1;
    common::MutexGuard guard(rule_mutex_);
    // Read first because the write sends the whole table: the loops have to be in rules_ to
    // survive a change of the region.
    if (ReadWorkingTable(*session) != 0)
        return -1;
    if (roi != nullptr)
        iAppendROIToRules(rules_, *roi);
    else
        protocol::RemoveRegion(rules_);
    return WriteWorkingTable(*session);
}

int LprPlateConfig::SetROIEx(const KX_LPRC_ROI_EX* roi) {
    auto session = session_.lock();
    // Null and a region with enable 0 both mean removal here, and the vertices of a disabled
    // region are not checked. SetROI removes only on null.
    const bool place = roi != nullptr && roi->enable != 0;
    // The point count is tested before the vertices are read, as in SetVirtualLoopEx.
    if (!session || (place && (roi->vertex_count > kMaxPoints ||
                               !VerticesFit(roi->vertices, roi->vertex_count))))
        return -1;
    common::MutexGuard guard(rule_mutex_);
    if (ReadWorkingTable(*session) != 0)
        return -1;
    if (place)
        protocol::PlaceRegion(rules_, roi->enable, roi->aux_flag, roi->vertices, roi->vertex_count);
    else
        protocol::RemoveRegion(rules_);
    return WriteWorkingTable(*session);
}

// ---- Output configuration ----------------------------------------------------------------

int LprPlateConfig::SetOutputConfig(KX_OutputConfigInfo* info) {
    auto session = session_.lock();
    if (!session || info == nullptr)
        return -1;
    const std::string path = protocol::SetOutputConfigPath(*info);
    // An empty path means the settings could not be turned into a request, so none is sent.
    if (path.empty())
        return -1;
    return GetAccepted(*session, path);
}

int LprPlateConfig::GetOutputConfig(KX_OutputConfigInfo* info) {
    auto session = session_.lock();
    std::string value;
    if (!session || info == nullptr || !GetValue(*session, protocol::GetOutputConfigPath(), value))
        return -1;
    return protocol::ParseOutputConfigValue(value, *info) ? 0 : -1;
}

// ---- NTP, special plates, LED compensation --------------------------------------------------

int LprPlateConfig::SetNtpConfig(const char* server, bool enable, int interval) {
    auto session = session_.lock();
    // A name of 32 characters passes and one of 33 does not.
    if (!session || server == nullptr || strlen(server) > 32)
        return -1;
    const std::string text = protocol::NtpText(server, enable, interval);
    // The settings are joined into one text and sent as Base64 in the query; the encoder returns a
    // buffer that the caller has to free.
    char* encoded = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(text.data()),
                                              static_cast<int>(text.size()));
    if (encoded == nullptr)
        return -1;
    // The encoded text is copied into the path, so its buffer can be released before the request
    // runs.
    const std::string path = std::string("/vb.htm?ntp=") + encoded;
    free(encoded);
    return GetAccepted(*session, path);
}

int LprPlateConfig::GetNtpConfig(char* server, int size, bool* enable, int* interval) {
    auto session = session_.lock();
    // The buffer must offer at least 32 bytes; a smaller one is refused before a request is made.
    if (!session || server == nullptr || enable == nullptr || interval == nullptr || size < 32)
        return -1;
    std::string value;
    if (!GetValue(*session, "/vb.htm?paratest=ntp", value))
        return -1;
    // Switch and interval are parsed into locals and handed over only on success. The server text
    // is written by the parser directly, so use it only after 0.
    bool on = false;
    int every = 0;
    if (!protocol::ParseNtpValue(value, server, size, on, every))
        return -1;
    *enable = on;
    *interval = every;
    return 0;
}

int LprPlateConfig::SetSpecialPlatesCfg(char* switches, int count) {
    auto session = session_.lock();
    if (!session || switches == nullptr)
        return -1;
    return GetAccepted(*session, protocol::SetSpecialPlatesPath(switches, count));
}

int LprPlateConfig::GetSpecialPlatesCfg(char* switches, int size) {
    auto session = session_.lock();
    std::string value;
    if (!session || switches == nullptr ||
        !GetValue(*session, protocol::GetSpecialPlatesPath(), value))
        return -1;
    // The size goes to the parser along with the buffer; the method does no range check of its own
    // on it.
    return protocol::ParseSpecialPlatesValue(value, switches, size) ? 0 : -1;
}

int LprPlateConfig::SetLedComplensating(bool enable, int ivt_time, int delay_time,
                                        int delay_out_time, char* inputs, int input_count,
                                        char* outputs, int output_count) {
    auto session = session_.lock();
    // Both times must lie in 0..254, so 255 is refused before a request is built.
    if (!session || inputs == nullptr || outputs == nullptr || ivt_time < 0 || ivt_time > 254 ||
        delay_time < 0 || delay_time > 254)
        return -1;
    return GetAccepted(*session, protocol::SetLedPath(enable, ivt_time, delay_time, delay_out_time,
                                                      inputs, input_count, outputs, output_count));
}

int LprPlateConfig::GetLedComplensating(bool* enable, int* ivt_time, int* delay_time,
                                        int* delay_out_time, char* inputs, int input_count,
                                        char* outputs, int output_count) {
    auto session = session_.lock();
    // ParseLedValue is given the two arrays without their sizes, so room for 3 inputs and 6
    // outputs is required up front.
    if (!session || enable == nullptr || ivt_time == nullptr || delay_time == nullptr ||
        delay_out_time == nullptr || inputs == nullptr || outputs == nullptr || input_count < 3 ||
        output_count < 6)
        return -1;
    std::string value;
    if (!GetValue(*session, protocol::GetLedPath(), value))
        return -1;
    // The parser gets the caller's variables themselves, not locals as in GetNtpConfig, so rely on
    // them only after 0.
    return protocol::ParseLedValue(value, *enable, *ivt_time, *delay_time, *delay_out_time, inputs,
                                   outputs)
               ? 0
               : -1;
}

// ---- IO results of stored plates ------------------------------------------------------------

int LprPlateConfig::QueryPlateIoResultByIDs(int* ids, KX_PLATE_IO_RESULT* results, int count) {
    auto session = session_.lock();
    // One query covers 1 to 20 ids, and both arrays must hold count entries.
    if (!session || ids == nullptr || results == nullptr || count < 1 || count > 20)
        return -1;
    auto request = std::make_shared<rpc::Request>(
        "search_io_ctrl", CommondAnalysis::GeneratQueryPlateIoResultByIdsCmd(ids, count));
    auto reply = session->Call(request, kCallSeconds);
    // A call that ends without an answer leaves the results array untouched.
    if (!reply || !reply->has_reply)
        return -1;
    return CommondAnalysis::ParsePlateIoResultRespond(reply->text, results, count) ? 0 : -1;
}

}  // namespace session
}  // namespace kxsdk
