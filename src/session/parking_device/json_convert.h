// The request writers and reply parsers of the parking-guidance device's JSON
// protocol. Every request is written in the project's styled form (members in
// ascending key order, three blanks a level). A parser fills the caller's places,
// appends a message to the error text on failure and returns false; a member of a
// kind it cannot read fails it, never the process.
#pragma once

#include <jsoncpp/json/json.h>

#include <string>
#include <vector>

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

    // ---- plate results (json_convert_plate.cpp)
    std::string GetPollPlateResultText(int cursor);
    // Fills the first count spaces (at most 6) and lists the image names: slot 0
    // the scene, slots 1..6 the spaces (empty for none). cursor takes the reply's
    // "plate_index" (0 when it has none) as soon as the reply parses.
    bool prasePollPlateResultText(std::string reply, unsigned short count, KX_PARKING_INFO* info,
                                  int& cursor, std::vector<std::string>& images,
                                  std::string& error);
    bool GetSignalInfo(const Json::Value& element, KX_SINGLE_PARKING_INFO* space,
                       std::string& image_name);

    // ---- serial ports (json_convert_serial.cpp)
    std::string SetSerialParamText(const KX_SERIAL_PARAMETER* param);
    std::string GetSerialParamText();
    bool praseSerialText(std::string reply, KX_SERIAL_PARAMETER* param, std::string& error);
    std::string SendSerialDataText(const char* bytes, unsigned int count);
    std::string SetSerialExtParamText(const KX_SERIAL_EXT_PARAMETER* param);
    std::string GetSerialExtParamText();
    bool praseSerialExtParamText(std::string reply, KX_SERIAL_EXT_PARAMETER* param,
                                 std::string& error);
    std::string SetSerialProtocolCfgText(const KX_SERIAL_PROTOCOL_CFG* cfg);
    std::string GetSerialProtocolCfgText();
    bool praseSerialProtocolCfgText(std::string reply, KX_SERIAL_PROTOCOL_CFG* cfg,
                                    std::string& error);
    std::string SetOrginSerialHaltText(int halt);

    // ---- device clock, name, network, account and reset (json_convert_settings.cpp)
    std::string SetDeviceTimeText(const KX_DEVICE_TIME* time);
    std::string GetDeviceTimeText();
    bool praseDeviceTimeText(std::string reply, KX_DEVICE_TIME* time, std::string& error);
    // The name read up to length bytes (or its terminator).
    std::string SetDeviceNameText(const char* name, unsigned int length);
    std::string GetDeviceNameText();
    bool praseDeviceNameText(std::string reply, char* buffer, unsigned int size,
                             std::string& error);
    std::string SetParkingDeviceNetCfgText(const KX_PARKING_DEVICE_NET_CFG* cfg);
    std::string GetParkingDeviceNetCfgText();
    bool praseParkingDeviceNetCfgText(std::string reply, KX_PARKING_DEVICE_NET_CFG* cfg,
                                      std::string& error);
    std::string SetUserNamePasswordText(std::string user, std::string password,
                                        std::string new_user, std::string new_pass);
    std::string GetUserNamePasswordText();
    bool praseGetUserNamePasswordText(std::string reply, std::string& user, std::string& password,
                                      std::string& error);
    std::string SetResetCfgText(int level);
};

}  // namespace session
}  // namespace kxsdk
