// The camera command vocabulary: builders of request texts and readers of the
// cameras' replies. Stateless; every member is static. Readers never throw; they
// check replies through protocol/reply_check.h and write the request id of
// protocol/command_names.h.
//
// One area per source file; each group below names its file, and a new member
// goes into its area's group and file:
//   commond_analysis.cpp       common request and reply, talk, camera settings,
//                              parameter export/import, cloud account and lists
//   result_analysis.cpp        recognition results
//   image_analysis.cpp         images
//   encrypt_analysis.cpp       result encryption and the login challenge
//   plate_config_analysis.cpp  plate module commands
//   white_list_analysis.cpp    white list and stored records
#pragma once

#include <jsoncpp/json/json.h>

#include <string>
#include <vector>

#include "KxLPRSDK.h"

// printf templates of the "ioctl" (delay, io, value) and "get_gpio_value"
// (gpio) commands.
extern const char* IoOutCmd;
extern const char* GpioCmd;

class CommondAnalysis {
  public:
    // ---- Common request and reply (commond_analysis.cpp) ----
    // {"cmd": name, "id": id} with the id as an integer, styled.
    static std::string GetCommonRequst(std::string name, int id);
    // {"cmd": name, "id": id} with the id as a text, styled.
    static std::string GeneratCommonCmd(const char* name, const char* id);
    // True when the reply is an object naming the command exactly and its
    // "state_code" is 200 (a number, or a text whose leading number is 200).
    static bool PraseCommomRespond(std::string& reply, std::string name);

    // ---- Talk, camera settings, parameters, cloud (commond_analysis.cpp) ----
    // Video camera talk start ("type" form).
    static std::string StartCameraTalkRequest(int window_size);
    static bool ParseCameraStartTalkRepond(std::string& reply, int* status, int* encode_type,
                                           int* port, int* window_size);

    // Denoise.
    static std::string SetDenoiseRequst(int mode, int strength);
    static bool PraseDenoiseRespond(std::string& reply, int* mode, int* strength);

    // Offline check.
    static std::string setOfflineCheckRequest(int interval);
    static std::string offlineCancelRequest();
    static bool PrasesetOfflineCheckRespond(std::string& reply, std::string& response);

    // Board version.
    static bool PraseHwBoardVersionRespond(std::string& reply, int* board_version,
                                           long long* extra_data_size);

    // Parameter export and import; both carry the user password. The empty text
    // means "send nothing".
    static std::string GeneratParaExportCmd(int level, const char* second, const char* password);
    static std::string GeneratParaImportCmd(int level, const char* second, const char* password,
                                            const char* parameters, int count);

    // Cloud locating service account bodies (compact) and their replies.
    static std::string GeneratAccountCmd(const char* email, const char* password);
    static std::string GeneratBindDeviceCmd(const char* email, const char* sn);
    static std::string GeneratGetDeviceCmd(int position, int limit, const char* sn);
    static std::string GeneratGetRegionDeviceCmd(int position, int limit, const char* region);
    static std::string GeneratGetGroupDeviceCmd(int position, int limit, int group_id);
    static std::string GeneratGetGroupCmd(int position, int limit);
    static bool ParseAccountResponse(std::string& reply, std::string& appkey, std::string& appid);
    static bool ParseGetDeviceResponse(const std::string& reply, KX_LPRC_YELT_DEVICE_LIST* list);
    static bool ParseGetGroupResponse(const std::string& reply, KX_LPRC_YELT_GROUP_LIST* list);

    // ---- Recognition results (result_analysis.cpp) ----
    // The caller zeroes the record; a field is set only
    // when its member has the expected type. "fullImgSize" and "clipImgSize"
    // are stored when they are 32-bit integers.
    static void ParsePlateResultResponse(Json::Value& push, ZR_PlateResult& record,
                                         int& fullImageSize, int& clipImageSize);
    // Fills the zeroed record from the push text; false when it does not parse.
    static bool ParseRoadSiteResultResponse(std::string& text, ZR_RoadSiteResult& record);

    // ---- Images (image_analysis.cpp) ----
    // A "get_snapshot" reply with state 200 and "imgformat" "jpg"; then
    // imageText is the base64 "imgdata".
    static bool PraseSnapshotRespond(std::string& reply, std::string& imageText);
    // "get_image"/"get_offline_image": "size" bytes behind the JSON text's NUL.
    // On entry *length is the buffer's size; on success the bytes are copied and
    // *length is their count. Nothing changes on failure.
    static bool PraseLoadImageByIdRespond(std::string& reply, void* buffer, int* length);
    static std::string GeneratGetImgByPathCmd(const char* path);
    // "get_image_by_path": the same, except that "size" 0 fails.
    static bool ParseLoadImageByPathRespond(std::string reply, void* buffer, int* length);

    // ---- Result encryption and the login challenge (encrypt_analysis.cpp) ----
    // Proofs and keys are passed in
    // already formed; no "id" member is written except by LoginAuthRequest.
    static std::string GetEmsRequst();
    static std::string SetEncryptRequst(const std::string& proof, unsigned int method);
    static std::string changeEncryptKeyRequst(const std::string& proof,
                                              const std::string& sealedKey);
    static std::string ResetEncryptKeyRequst(const std::string& proof,
                                             const std::string& sealedKey);
    static std::string GetEncryptKeyRequst(const char* primeKey);
    static std::string LoginAuthRequest(const std::string& proof, int method);
    // "get_ems" / "start_login" reply: methods, active id and signature.
    static bool PraseEmsRespond(std::string& reply, KX_LPRC_ACTIVE_ENCRYPT* record, int* activeId,
                                std::string& signature);
    // Reply of a key operation: "cmd" equals name and state 200; signature = its "signature".
    static bool PraseCommomSignRespond(std::string& reply, std::string name,
                                       std::string& signature);
    // "get_encrypt_key": copies "encrypt_key" with its NUL into out, which must
    // hold kxsdk::protocol::kMaxEncryptKeyBytes; a longer key is refused and
    // nothing is written.
    static bool PraseEncryptKeyRepond(std::string& reply, const void* out);

    // ---- Plate module commands (plate_config_analysis.cpp) ----
    // The TCP trigger, and the IO results of stored
    // plates by record id (a reply whose "state_code" is present and not 200
    // fails; results not named by the reply keep what they held).
    static std::string ForceTriggerRequst();
    static std::string GeneratQueryPlateIoResultByIdsCmd(int* ids, int count);
    static bool ParsePlateIoResultRespond(std::string& text, KX_PLATE_IO_RESULT* results,
                                          int count);

    // ---- White list and stored records (white_list_analysis.cpp) ----
    // "white_list_operator", "ivs_result_operator", "get_max_rec_id". Texts from the caller are
    // GB2312 and go out as UTF-8; a text that does not convert refuses the command (false or the
    // empty text). "update_or_add" with one entry per vehicle, compact; false and out untouched
    // without a vehicle (count < 1 or a null one).
    static bool GeneratUpdateOrAddWhiteListCmd(const KX_LPR_WLIST_VEHICLE* const* vehicles,
                                               int count, std::string& out);
    static std::string GeneratDeleteWhiteListCmd(std::string plate);
    static std::string GeneratClearWhiteListCmd();
    static std::string GeneratQueryWhiteListCmd(std::string plate, int start, int count);
    static std::string GeteratQueryWhiteListCountCmd();
    // "cmd" equal to name and an integer "state_code" 200; then an integer
    // "total_count" is stored (none leaves count as it was).
    static bool ParseWhiteListCountRespond(std::string& reply, std::string name, int& count);
    // A "select_fuzzy" reply with state 200: its rows as zeroed records filled
    // with what the camera sends (texts converted to GB2312; a text that does
    // not convert stays empty).
    static bool ParseWhiteListVehicles(const std::string& reply,
                                       std::vector<KX_LPR_WLIST_VEHICLE>& vehicles);

    static std::string GeneratQueryPlateByIdCmd(int id);
    static std::string GeneratQueryPlateByTimeCmd(std::string plate, std::string start,
                                                  std::string end, int position, int count);
    static std::string GeneratQueryPlateCountByTimeCmd(std::string plate, std::string start,
                                                       std::string end);
    static std::string GeneratQueryPlateBySqlCmd(std::string sql);
    static bool ParsePlateCountRespond(std::string reply, std::string name, int& count);
    // "get_max_rec_id" with an integer state 200; an integer "max_id" is stored.
    static bool ParseGetMaxPlateIDRespond(std::string& reply, int& max_id);
    // An "ivs_result_operator" reply: its form ("operator_type", else empty) and
    // the 168-byte records of its "ivs_result" rows. A row whose "ivs_data" is
    // not a non-empty base64 text is skipped. complete, when given, tells
    // whether the camera answered in full: "state_code" 200 and the
    // "ivs_result" array (an empty one too).
    static bool ParsePlateQueryRecords(const std::string& reply, std::string& form,
                                       std::vector<std::string>& records, bool* complete = nullptr);

    // IO lines. "ioctl" and "get_gpio_value" come from their printf templates
    // (IoOutCmd, GpioCmd); the others are styled JSON.
    static std::string SetIoOutRequest(int io, int value, int delay);
    static std::string GetGpioRequest(int gpio);
    static std::string GeneratSetIOOutputAutoRespCmd(int io, int value, int delay);
    static std::string SetIoCtrlResultEnableRequest(int enable);
    // A "get_gpio_value" answer: *value = "value" (0 when absent). False, and
    // *value untouched, when the reply does not parse or names another command.
    static bool PraseGpioRespond(std::string& reply, int* value);

    // The device push channel.
    static std::string RegisterTcpServerChannalRequest();
    // "body" is the text's own JSON value when the whole text is one, else the
    // text as a JSON string.
    static std::string SendTcpServerDataRequest(const char* text);

    // Voice playback and talk of the LPR camera. The voice builders give the
    // empty text for a parameter out of range (interval 0..5000, volume
    // 0..100, male 0/1) or an empty voice; voice is already base64.
    static std::string PlayVoiceRequest(const char* voice, int interval, int volume, int male);
    static std::string SetVoiceConfigRequest(int interval, int volume, int male);
    static std::string StartTalkRequest(int window_size);
    // Accepted with "cmd" present and "state_code" 200 (number or leading
    // decimal of a text); then the four "body" values (0 when absent).
    static bool PraseStartTalkRepond(std::string& reply, int* status, int* encode_type, int* port,
                                     int* window_size);

    // Device groups.
    static std::string setDGResultEnableRequest(bool enable);
    static std::string GetGroupImageByIdCmdRequst(int image_id, const char* sn, int image_type);
    // On entry *size is the buffer's capacity; true with the image copied and
    // *size its byte count. Nothing changes on failure.
    static bool PraseGroupImageRespond(std::string& reply, void* buffer, int* size);
    // Kept for the vocabulary; no operation sends them.
    static std::string GetOkxidRequest();
    static std::string EnableDevicegroupRequest();
    static bool PraseGetOkxidRespond(std::string& reply);

    // Face cameras. Builders give styled text (empty for a null record);
    // readers succeed when the reply parses, set only members present with
    // their type, and never look at "cmd" or "state_code". Points are sent as
    // they stand in the record (device units).
    static void ParseFaceResultResponse(std::string& text, tagZR_FaceResult& record);
    static std::string GeneratSetIrcutParamsCmd(int ircut);
    static bool ParseGetIrcutParamsCmd(std::string& reply, int& ircut);
    static std::string GeneratFaceVideoDaynightCmd(const tagZR_FaceVideoDaynightParam* param);
    static bool ParseFaceVideoDaynightResponse(std::string& reply,
                                               tagZR_FaceVideoDaynightParam& param);
    static std::string GeneratFaceFormatSD(const char* dev_name);
    static std::string GeneratFaceGetSDInfo(const char* dev_name);
    static bool ParseFaceSDInfoResponse(std::string& reply, tagZR_FaceSDInfo& info);
    static std::string GeneratSetFaceShieldAreaCmd(const tagZR_FaceShieldArea& area);
    // points_read[i]: the points of polygon i taken from the reply (0 when none).
    static bool ParseFaceShieldAreaResponse(std::string& reply, tagZR_FaceShieldArea& area,
                                            int* points_read = nullptr);
    static std::string GeneratSetFaceRuleAreaCmd(const tagZR_FaceRuleArea& area);
    static bool ParseFaceRuleAreaResponse(std::string& reply, tagZR_FaceRuleArea& area,
                                          int* points_read = nullptr);
    static std::string GeneratSetFaceFlowParamsCmd(const tagZR_FaceFlowStatistic* flow);
    static bool ParseGetFaceFlowParamsCmd(std::string& reply, tagZR_FaceFlowStatistic* flow,
                                          int* points_read = nullptr);

    // Face camera: analogue output, audio input, day/night mode, LED levels,
    // area counting and trip counts.
    static std::string GeneratFaceCvbsCtrlCmd(const tagZR_FaceCvbsParam* param);
    static bool ParseFaceCvbsCtrlResponse(std::string& reply, tagZR_FaceCvbsParam& param);
    static std::string GeneratFaceAudioCtrlCmd(int audio_input);
    static bool ParseGetAudioInputResponse(std::string& reply, int& audio_input);
    static std::string GeneratSetVideoParamsCmd(int daynight_mode);
    // True only when "max" was read.
    static bool ParseGetLedLightStatus(std::string& reply, int& default_level, int& max_level);
    static std::string GenerateSetAreaCountParamCmd(const KX_FACE_AREA_COUNT_PARAM& param);
    static bool ParseFaceRuleAreaResponse(std::string& reply, KX_FACE_AREA_COUNT_PARAM* param,
                                          int* points_read = nullptr);
    static bool ParseFaceAreaTripResponse(std::string& reply, int& area1, int& area2);

    // Face camera Wi-Fi posts and the lens mode.
    static std::string GeneratSetWifiCfgCmd(int priority, int wifi_enable);
    // The password travels in clear: post it marked sensitive.
    static std::string GeneratLinkWifiCmd(const KX_LINK_WIFI_INFO* info);
    static std::string GeneratGetWifiPropertyCmd(const char* ssid, size_t width);
    static std::string GenerateSetCameraLensCmd(int mode);
    // Each writes the record only once its checks passed.
    static bool ParseWifiItemsResponse(std::string& reply, KX_WIFI_SEARCH_ITMES& items);
    static bool ParseLinkWifiResponse(std::string& reply, KX_LINK_WIFI_INFO& info);
    static bool ParseWifiPropertyResponse(std::string& reply, KX_WIFI_PROPERTY& property);

    // Face camera picture list and face-record queries.
    static std::string GenerateQueryPicListCmd(int type, int sub_type, const char* start_time,
                                               const char* end_time, int page_num, int page_size);
    static std::string GenerateQueryFaceRecordCmd(int data_type, int page_num, int page_size,
                                                  const char* start_time, const char* end_time,
                                                  const KX_FACE_QUERY_CONDITION& condition);
    // True only with 1 to 100 rows; total and count are written once "total"
    // is above 0 and the rows are an array, the rows only when they fit.
    static bool ParsePicListResponse(const Json::Value& root, KX_PIC_LIST_RESULT& result);
    // Fills what the reply holds; rows only when total is above 0 and 1 to 100 came.
    static void ParseFaceRecordResponse(const Json::Value& root, KX_FACE_RECORD_RESULT& result);
};
