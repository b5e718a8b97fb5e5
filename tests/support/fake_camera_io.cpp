/*
 * Builds the JSON texts a fake camera sends for IO, serial, voice, plate-group and face features.
 * The table functions pair each channel command with a scripted reply, and InstallCommands hands
 * the pairs to the framed device; the push functions return a body that the test sends itself. The
 * texts are joined by hand without escaping, so arguments must already be valid inside JSON.
 * BodiesOf looks the other way, at what the device received.
 */
#include "support/fake_camera_io.h"

#include <cstdlib>

#include "crypto/base64.h"

namespace kxtest {

std::string StateReply(const std::string& cmd, int code) {
    // StateReply("ioctl", 200) gives {"cmd":"ioctl","id":"132156","state_code":200}; the id is the
    // same in every reply.
    return "{\"cmd\":\"" + cmd + "\",\"id\":\"132156\",\"state_code\":" + std::to_string(code) +
           "}";
}

std::vector<ScriptedCommand> IoCommandTable() {
    return {
        {"ioctl", Answer::Reply(StateReply("ioctl"))},
        {"ioctl_resp", Answer::Reply(StateReply("ioctl_resp"))},
        {"get_gpio_value",
         Answer::Reply("{\"cmd\":\"get_gpio_value\",\"state_code\":200,\"value\":1}")},
        {"io_ctrl_cfg", Answer::Reply(StateReply("io_ctrl_cfg"))},
        {"ttransmission", Answer::Reply("{\"cmd\":\"ttransmission\",\"response\":\"ok\"}")},
        {"register_push_channel", Answer::Reply(StateReply("register_push_channel"))},
        {"push_msg_to_opensdk", Answer::Reply(StateReply("push_msg_to_opensdk"))},
    };
}

std::vector<ScriptedCommand> VoiceGroupCommandTable() {
    return {
        {"playserver_json_request", Answer::Reply(StateReply("playserver_json_request"))},
        {"start_talk",
         Answer::Reply("{\"cmd\":\"start_talk\",\"state_code\":200,\"body\":{\"status\":1,"
                       "\"encode_type\":2,\"port\":9000,\"window_size\":640}}")},
        {"enable_dg_result", Answer::Reply(StateReply("enable_dg_result"))},
        {"dg_json_request",
         Answer::Reply("{\"cmd\":\"dg_json_request\",\"body\":{\"type\":\"get_img_by_id\","
                       "\"image_type\":1,\"full_img_data\":\"RlVMTA==\"}}")},
    };
}

std::vector<ScriptedCommand> FaceCommandTable(
    const std::vector<std::pair<std::string, std::string>>& read_bodies) {
    std::vector<ScriptedCommand> table;
    // The writes need no data back, so they share the plain state reply. The reads follow, each
    // with its own body.
    for (const char* cmd :
         {"reset_counter", "set_ircut_params", "set_video_params", "ctrl_format_sd",
          "set_shield_area", "set_rule_area", "set_area_flow_statistic"})
        table.push_back({cmd, Answer::Reply(StateReply(cmd))});
    // The body is inserted unquoted, so it must be a complete JSON value: {"a":1} ends the reply
    // as "body":{"a":1}}. An empty text would leave the reply malformed.
    for (const auto& read : read_bodies)
        table.push_back(
            {read.first, Answer::Reply("{\"cmd\":\"" + read.first +
                                       "\",\"state_code\":200,\"body\":" + read.second + "}")});
    return table;
}

void InstallCommands(FakeFramedDevice& framed, const std::vector<ScriptedCommand>& table) {
    for (const auto& entry : table)
        framed.SetAnswer(entry.cmd, entry.answer);
}

std::string GpioTriggerPush(int gpio, int value) {
    return "{\"cmd\":\"gpio_trigger\",\"gpio\":" + std::to_string(gpio) +
           ",\"value\":" + std::to_string(value) + "}";
}

std::string Base64Text(const std::string& bytes) {
    char* text = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           static_cast<int>(bytes.size()));
    // The encoder returns a C buffer that this function must free, so the text is copied into a
    // string first. A null result becomes an empty text, and free accepts null.
    const std::string data = text != nullptr ? text : "";
    free(text);
    return data;
}

std::string SerialDataPush(int channel, const std::string& bytes) {
    // The bytes travel as base64 because serial data may hold quotes, control characters or NULs
    // that cannot stand in a JSON string: "FULL" is sent as "RlVMTA==".
    return "{\"cmd\":\"ttransmission\",\"subcmd\":\"send\",\"comm\":" + std::to_string(channel) +
           ",\"data\":\"" + Base64Text(bytes) + "\"}";
}

std::string PushChannelMessage(const std::string& body_json) {
    return "{\"cmd\":\"opensdk_push_message\",\"body\":" + body_json + "}";
}

std::vector<std::string> BodiesOf(FakeFramedDevice& framed, const std::string& cmd) {
    std::vector<std::string> bodies;
    for (const auto& frame : framed.Frames()) {
        if (frame.cmd == cmd)
            bodies.push_back(frame.body);
    }
    return bodies;
}

}  // namespace kxtest

namespace kxtest {

std::string FaceSnapshotBody(const std::string& json, const std::string& images) {
    // The separator is built by count, since appending the literal "\0" would add nothing. The
    // string's length covers the NUL and the image bytes, so the body must be passed on by size
    // and not as a C string.
    return json + std::string(1, '\0') + images;
}

std::string GroupPlatePush(const std::string& record_type, const std::string& input_record,
                           const std::string& output_record) {
    // The body object stays open while the optional records are added; the two braces at the end
    // close it and the outer object. The record type is put in quotes here, while the records are
    // inserted as they are and must be JSON objects.
    std::string body = "{\"record_type\":\"" + record_type + "\"";
    if (!input_record.empty())
        body += ",\"input_record\":" + input_record;
    if (!output_record.empty())
        body += ",\"output_record\":" + output_record;
    return "{\"cmd\":\"dg_plateinfo_result\",\"body\":" + body + "}}";
}

}  // namespace kxtest
