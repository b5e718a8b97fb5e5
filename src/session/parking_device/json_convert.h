// The request writers and reply parsers of the parking-guidance device's JSON
// protocol. Every request is written in the project's styled form (members in
// ascending key order, three blanks a level). A parser fills the caller's places,
// appends a message to the error text on failure and returns false; a member of a
// kind it cannot read fails it, never the process.
#pragma once

#include <jsoncpp/json/json.h>

#include <string>

#include "KxLPRSDK.h"

namespace kxsdk {
namespace session {

class CJsonConvert {
  public:
    // ---- common texts and checks
    std::string GetFroceTriggerText();
    std::string SnapImageNameText();
    bool PraseSnapImageNameText(std::string reply, std::string& name, std::string& error);
    // A command that sets something or makes the device act: a "status" (else a
    // "state") of 200, as a number or a text.
    bool praseCommonText(std::string reply, std::string& error);
    // A typed read: "type" equal to type and "state" the JSON integer 200; the
    // parsed reply in value.
    bool IsProtocolText(std::string reply, std::string type, std::string& error,
                        Json::Value& value);
    // 16 bytes to the dashed upper-case hexadecimal text (8-4-4-4-12), and back
    // (the bytes up to the first zero one).
    bool GetUuidText(const std::string& bytes, std::string& text);
    bool GetText(const std::string& text, std::string& bytes);
    std::string GetLoginText(std::string user, std::string password);
    bool praseLoginHeadText(std::string head, std::string& cookie, int& id, std::string& error);

    // ---- parking frames
    std::string SetParkingAreaCfgText(const KX_PARKING_AREA_CFG* frames, unsigned short count);
    std::string GetParkingAreaCfgText();
    // Stores at most *count frames (the number the array holds) and sets *count
    // to the number stored.
    bool praseParkingAreaCfgText(std::string reply, KX_PARKING_AREA_CFG* frames,
                                 unsigned short* count, std::string& error);

    // ---- device clock
    std::string GetDeviceTimeText();
    bool praseDeviceTimeText(std::string reply, KX_DEVICE_TIME* time, std::string& error);
};

}  // namespace session
}  // namespace kxsdk
