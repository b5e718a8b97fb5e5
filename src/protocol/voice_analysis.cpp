/*
 * Builds the requests that play a voice text and set the voice configuration, both in the envelope
 * made by PlayServerRequest. Numbers are checked before any JSON is built, and a refused call
 * returns an empty string.
 */
#include <jsoncpp/json/json.h>

#include "common/json_util.h"
#include "protocol/commond_analysis.h"

namespace {

bool VoiceValuesInRange(int interval, int volume, int male) {
    // The casts cover the lower bounds too: an interval of -1 becomes 4294967295 and fails, while
    // 0 and 5000 both pass.
    return static_cast<unsigned>(interval) <= 5000 && static_cast<unsigned>(volume) <= 100 &&
           static_cast<unsigned>(male) <= 1;
}

std::string PlayServerRequest(const Json::Value& body) {
    Json::Value root(Json::objectValue);
    root["body"] = body;
    root["cmd"] = "playserver_json_request";
    root["id"] = "132156";
    return common::JsonWriteStyled(root);
}

}  // namespace

std::string CommondAnalysis::PlayVoiceRequest(const char* voice, int interval, int volume,
                                              int male) {
    // The null test has to come before voice[0] is read.
    if (voice == nullptr || voice[0] == '\0' || !VoiceValuesInRange(interval, volume, male))
        return std::string();
    Json::Value body(Json::objectValue);
    body["type"] = "ps_voice_play";
    body["voice"] = voice;
    body["voice_interval"] = interval;
    body["voice_volume"] = volume;
    body["voice_male"] = male;
    return PlayServerRequest(body);
}

std::string CommondAnalysis::SetVoiceConfigRequest(int interval, int volume, int male) {
    if (!VoiceValuesInRange(interval, volume, male))
        return std::string();
    Json::Value body(Json::objectValue);
    body["type"] = "ps_set_voice_config";
    body["voice_interval"] = interval;
    body["voice_volume"] = volume;
    body["voice_male"] = male;
    return PlayServerRequest(body);
}
