// The IO, serial pass-through and push-channel side of a fake LPR camera: a
// table of channel commands with the camera's usual answers, installed on its
// framed channel, and the push bodies the camera sends for these features.
// Each entry is one (command, reply) pair, so the table can join a wider
// command table of the fake camera.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/fake_framed_device.h"

namespace kxtest {

struct ScriptedCommand {
    std::string cmd;
    Answer answer;
};

// "ioctl", "ioctl_resp", "get_gpio_value" (value 1), "io_ctrl_cfg",
// "ttransmission" ("response" "ok"), "register_push_channel",
// "push_msg_to_opensdk", each answered as the camera does on success.
std::vector<ScriptedCommand> IoCommandTable();
// "playserver_json_request", "start_talk" (status 1, encode type 2, port 9000,
// window 640), "enable_dg_result" and "dg_json_request" (the full image "FULL"
// for any id), answered as the camera does on success.
std::vector<ScriptedCommand> VoiceGroupCommandTable();
// The face camera's settings: every write answered with state 200; reads
// answered with the given bodies ("body" objects as JSON text), by command.
std::vector<ScriptedCommand> FaceCommandTable(
    const std::vector<std::pair<std::string, std::string>>& read_bodies = {});
void InstallCommands(FakeFramedDevice& framed, const std::vector<ScriptedCommand>& table);

// {"cmd": cmd, "state_code": code} as the camera writes it.
std::string StateReply(const std::string& cmd, int code = 200);

// The base64 text of bytes, as the camera writes binary data into JSON.
std::string Base64Text(const std::string& bytes);

// Pushes.
std::string GpioTriggerPush(int gpio, int value);
std::string SerialDataPush(int channel, const std::string& bytes);
std::string PushChannelMessage(const std::string& body_json);
// "dg_plateinfo_result" with "record_type" and the two records' JSON objects
// (an empty text leaves the record out).
std::string GroupPlatePush(const std::string& record_type, const std::string& input_record,
                           const std::string& output_record);

// A "face_snapshot" body: JSON text, NUL, then the image bytes.
std::string FaceSnapshotBody(const std::string& json, const std::string& images);

// The bodies the camera received for one command, in order.
std::vector<std::string> BodiesOf(FakeFramedDevice& framed, const std::string& cmd);

}  // namespace kxtest
