// Request texts and reply readers of the plate module's configuration: the
// control channel, detection rules and their coordinates, output configuration,
// trigger delay, NTP, special plates, LED compensation and the IO results of
// stored plates. Stateless; readers never throw.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "KxLPRSDK.h"

// One exchange on the camera's control channel (1024 bytes).
struct KX_IVS_CTRL {
    uint32_t command;
    uint32_t length;  // valid bytes of data, at most 1016
    uint8_t data[1016];
};
static_assert(sizeof(KX_IVS_CTRL) == 1024, "KX_IVS_CTRL size");

// ---- Output configuration (global, as the camera's texts name them) ----------

void initOutputConfigMap(std::map<KX_InputType, std::string>& map);
// "key":[codes] of one entry; empty for an input type without a key.
std::string getOutputConfigJson(const KX_LPRC_OutputConfig& entry);
// Switches on the field of every known code in a "[a, b, ...]" text.
void parseOutputConfig(KX_LPRC_OutputConfig& entry, const std::string& text);
void setConfigValue(KX_LPRC_OutputConfig& entry, int code);
// Cuts at every separator character; the last piece is always added.
void split(const std::string& text, const std::string& separators,
           std::vector<std::string>& pieces);
// A copy with every occurrence of part removed.
std::string strRemoveAll(const std::string& text, const std::string& part);

namespace kxsdk {
namespace session {

// Thousandths of the image to Q14 points and back. The forward conversions
// fail, writing nothing, when a value does not fit 16 bits (outside -2000..1999).
bool iTransRegion(_KX_IVS_POLYGON& polygon, const KX_LPRC_VERTEX* vertices);
bool iTransRegionEx(_KX_IVS_POLYGON& polygon, const KX_LPRC_VERTEX* vertices, unsigned count);
// The first 4 points back; false, writing nothing, below 4 points.
bool iTransVertex(KX_LPRC_VERTEX* vertices, const _KX_IVS_POLYGON& polygon);
// Places the recognition region (4 vertices) into the table.
bool iAppendROIToRules(_KX_IVS_RULE_CFG& rules, const KX_LPRC_ROI& roi);

}  // namespace session

namespace protocol {

// ---- Coordinates -------------------------------------------------------------
bool PerMilleFits(int32_t value);
int16_t ToQ14(int32_t value);  // the value must fit
int32_t FromQ14(int16_t value);

// ---- Rule table ----------------------------------------------------------------
// Rules in use, never more than the table holds.
unsigned RuleCount(const _KX_IVS_RULE_CFG& rules);
// The recognition-region slot placement, shared by the plain and Ex forms;
// false when a vertex does not fit (nothing changed).
bool PlaceRegion(_KX_IVS_RULE_CFG& rules, uint8_t enable, uint8_t aux_flag,
                 const KX_LPRC_VERTEX* vertices, unsigned count);
// Removes the first region among the rules in use; false when there is none.
bool RemoveRegion(_KX_IVS_RULE_CFG& rules);
// Copies a record name up to its NUL; a name without one is cut to 31 bytes.
void CopyName(char* to, const char* from);
// "0:" and the table's bytes, base64-encoded; empty when memory runs out.
std::string EncodeRuleTable(const void* table, size_t size);
// The reply value decoded into exactly size bytes; false otherwise.
bool DecodeRuleTable(const std::string& value, void* table, size_t size);

// ---- Control channel -------------------------------------------------------------
// "%lu:%lu:%s" with the base64 of the first length data bytes; false when the
// record announces more than it holds or memory runs out.
bool BuildCtrlBody(const KX_IVS_CTRL& ctrl, std::string& body);
// Reads "command:length:base64" into the record (all data bytes cleared first).
bool ParseCtrlValue(const std::string& value, KX_IVS_CTRL& ctrl);
// "index@list" or "list"; the list must be 1..127 bytes.
bool ParseProvinces(const KX_IVS_CTRL& ctrl, KX_LPRC_PROVINCE_INFO& info);
// One unsigned decimal number as the reply data.
bool ParseCtrlUnsigned(const KX_IVS_CTRL& ctrl, unsigned int& out);

// ---- Trigger delay and output configuration paths ----------------------------------
std::string SetTriggerDelayPath(int delay);
std::string GetTriggerDelayPath();
bool ParseTriggerDelay(const std::string& value, int& delay);
// Empty when an entry's input type is 9 or more (nothing may be sent).
std::string SetOutputConfigPath(const KX_OutputConfigInfo& info);
std::string GetOutputConfigPath();
bool ParseOutputConfigValue(const std::string& value, KX_OutputConfigInfo& info);

// ---- NTP, special plates, LED compensation ---------------------------------------
std::string NtpText(const char* server, bool enable, int interval);
bool ParseNtpValue(const std::string& value, char* server, int size, bool& enable, int& interval);
std::string SetSpecialPlatesPath(const char* switches, int count);
std::string GetSpecialPlatesPath();
bool ParseSpecialPlatesValue(const std::string& value, char* switches, int size);
std::string SetLedPath(bool enable, int ivt_time, int delay_time, int delay_out_time,
                       const char* inputs, int input_count, const char* outputs, int output_count);
std::string GetLedPath();
bool ParseLedValue(const std::string& value, bool& enable, int& ivt_time, int& delay_time,
                   int& delay_out_time, char* inputs, char* outputs);

}  // namespace protocol
}  // namespace kxsdk
