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
    // ---- video, OSD and snapshot settings (json_convert_video.cpp)
    std::string SetOsdCfgText(const KX_OSD_CFG* cfg);
    std::string GetOsdCfgText();
    bool praseOsdCfgText(std::string reply, KX_OSD_CFG* cfg, std::string& error);
    std::string SetVideoParamText(const KX_VIDEO_PARAMETER* param);
    std::string GetVideoParamText();
    bool praseVideoParamText(std::string reply, KX_VIDEO_PARAMETER* param, std::string& error);
    std::string GetDeviceParamText();
    bool praseDeviceParamText(std::string reply, KX_DEVICE_VERSION* version, std::string& error);
    std::string GetResultParamText();
    std::string SetSnapImageQualityText(int quality);
    std::string SetSnapImageOverlappSwitchText(int osd, int area);
    std::string SetDetectOnLineSwitchText(int enable);
    bool praseSnapImageQualityText(std::string reply, int* quality, std::string& error);
    bool praseSnapImageOverlappSwitchText(std::string reply, int* osd, int* area,
                                          std::string& error);
    bool praseDetectOnLineSwitchText(std::string reply, int* enable, std::string& error);
    std::string SetSpecialSceneDisplayText(int mode);
    std::string GetSpecialSceneDisplayText();
    bool praseSpecialSceneDisplayText(std::string reply, int* mode, std::string& error);
    std::string SetSmallImageCapModeText(int mode);
    std::string GetSmallImageCapModeText();
    bool praseSmallImageCapModeText(std::string reply, int* mode, std::string& error);

    // ---- push server, heartbeat and TCP server (json_convert_push.cpp)
    std::string SetHttpParamText(const KX_HTTP_SERVER_PARAMETER* param);
    std::string GetHttpParamText();
    bool praseHttpParamText(std::string reply, KX_HTTP_SERVER_PARAMETER* param, std::string& error);
    std::string SetHttpPlateRepeatCfgText(const KX_HTTP_PLATE_REPEAT_CFG* cfg);
    std::string GetHttpPlateRepeatCfgText();
    bool praseHttpPlateRepeatCfgText(std::string reply, KX_HTTP_PLATE_REPEAT_CFG* cfg,
                                     std::string& error);
    std::string SetHeartBeatCfgText(const KX_HTTP_HEART_BEAT_CFG* cfg);
    std::string GetHeartBeatCfgText();
    bool praseGetHeartBeatCfgText(std::string reply, KX_HTTP_HEART_BEAT_CFG* cfg,
                                  std::string& error);
    std::string SetTcpServerText(const KX_TCP_SERVER_CFG* cfg);
    std::string GetTcpServerText();
    std::string GetTcpServerStatusText();
    bool praseTcpServerReplyText(std::string reply, KX_TCP_SERVER_CFG* cfg, std::string& error);
    bool praseTcpServerStatusReplyText(std::string reply, int* status, std::string& error);
    // A time server and two delivery registrations; nothing sends them yet.
    std::string SetNtpServerText(const KX_NTP_SERVER_CFG* cfg);
    std::string GetNtpServerText();
    bool praseNtpServerReplyText(std::string reply, KX_NTP_SERVER_CFG* cfg, std::string& error);
    std::string HttpRegPlate(const KX_HTTP_REG_PLATE_CFG* cfg);
    std::string HttpRegSerial(const KX_HTTP_REG_SERIAL_CFG* cfg);

    // ---- Bluetooth beacon (json_convert_beacon.cpp)
    // False, with nothing written, for an identifier that is not the dashed
    // text of 16 bytes.
    bool SetIbcParamText(const KX_IBC_PARAMETER* param, std::string& text);
    std::string GetIbcParamText();
    bool praseIbcParamText(std::string reply, KX_IBC_PARAMETER* param, std::string& error);
    std::string SetIbcBroperText(int time);
    std::string GetIbcBroperText();
    bool praseIbcBroperText(std::string reply, int* time, std::string& error);
    std::string SetIbcPowText(int power);
    std::string GetIbcPowText();
    bool praseIbcPowText(std::string reply, int* power, std::string& error);
    std::string SetIbcTestPowText(int power);
    std::string GetIbcTestPowText();
    bool praseIbcTestPowText(std::string reply, int* power, std::string& error);

    // ---- LED colours, external device and control mode (json_convert_led.cpp)
    std::string SetParkingColorCfgText(const KX_PARKING_COLOR_CFG* cfg);
    std::string GetParkingColorCfgText();
    bool praseParkingColorCfgText(std::string reply, KX_PARKING_COLOR_CFG* cfg, std::string& error);
    std::string SetParkingExtDeviceCfgText(const KX_PARKING_EXT_DEVICE_CFG* cfg);
    std::string GetParkingExtDeviceCfgText();
    bool praseParkingExtDeviceCfgText(std::string reply, KX_PARKING_EXT_DEVICE_CFG* cfg,
                                      std::string& error);
    std::string SetControlModeText(int mode);
    std::string GetControlModeText();
    bool praseControlModeText(std::string reply, int* mode, std::string& error);
    std::string SetDeviceLightColorText(int colour);

    // ---- operations without a session and the device search (json_convert_root.cpp)
    std::string GetParkingStatusText();
    bool praseParkingStatusText(std::string reply, KX_PARKING_STATUS* status, std::string& error);
    // The relation, address and light datagrams carry no member the devices are
    // known to read: each is the JSON null.
    std::string SetDeviceRelateText(const KX_DEVICE_DST_NODE* nodes, unsigned int count,
                                    int number);
    std::string GetDeviceRelateText();
    std::string SetDeviceIpText(const KX_IP_CONFIG_PARAMTER* entries, unsigned int count);
    std::string OpenLightText(int colour, unsigned short value, const KX_DEVICE_FILTER_CFG* filter);
    std::string SetDeviceStatusText(const std::string& local_ip, int frame_status);
    std::string SearchDeviceText();
    // A device's answer to the search; false for any other datagram.
    bool praseDeviceRelateText(const std::string& datagram, const std::string& sender,
                               KX_DEVICE_RELATION* relation);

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
