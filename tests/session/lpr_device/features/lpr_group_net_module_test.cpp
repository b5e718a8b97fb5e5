// kx-test: one-at-a-time
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/json_util.h"
#include "session/lpr_device/io_fixture.h"
#include "session/lpr_device/features/lpr_group_net_module.h"

namespace {

using kxtest::Answer;
using kxtest::BodiesOf;
using kxtest::StateReply;
using std::chrono::milliseconds;

// Exercises an LprGroupNetModule against a test camera that answers the device group commands. The
// tests switch group results on and off, fetch images by id and serial, and push group plate
// records that come back through a callback into a GroupRecorder. They also drop the connection to
// see which switch value the module sends again on the next one. Reconnect recognises that renewal
// by the plate subscription, so a test must set a plate callback before using it.
constexpr char kAddress[] = "127.0.0.66";

// Holds the four records by value, so a test can inspect them long after the callback's pointers
// have gone.
struct GroupCall {
    long handle;
    void* user;
    int record_type;
    ZR_PlateResult output;
    ZR_PlateResult input;
    IVS_DG_DEVICE_INFO output_device;
    IVS_DG_DEVICE_INFO input_device;
    std::thread::id thread;
};

struct GroupRecorder {
    std::mutex mutex;
    std::vector<GroupCall> calls;
    // All four pointers are copied from without a check, so the module has to pass a zeroed
    // record, not null, for a side that is absent. The copy is built in a local, and the lock
    // covers only the append.
    static int Callback(long handle, void* user, int record_type, const ZR_PlateResult* output,
                        const ZR_PlateResult* input, const IVS_DG_DEVICE_INFO* output_device,
                        const IVS_DG_DEVICE_INFO* input_device) {
        auto* self = static_cast<GroupRecorder*>(user);
        GroupCall c;
        c.handle = handle;
        c.user = user;
        c.record_type = record_type;
        std::memcpy(&c.output, output, sizeof(c.output));
        std::memcpy(&c.input, input, sizeof(c.input));
        std::memcpy(&c.output_device, output_device, sizeof(c.output_device));
        std::memcpy(&c.input_device, input_device, sizeof(c.input_device));
        c.thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> g(self->mutex);
        self->calls.push_back(c);
        return 0;
    }
    std::vector<GroupCall> Calls() {
        std::lock_guard<std::mutex> g(mutex);
        return calls;
    }
};

// Joins the JSON by hand without escaping, so the arguments must not contain quotes or
// backslashes. The serial SN9 is the same in all records, which a later check relies on.
std::string Record(const std::string& plate, int id, const std::string& device_ip,
                   const std::string& device_type) {
    return "{\"ivs_result_param\":{\"plate\":\"" + plate + "\",\"id\":" + std::to_string(id) +
           ",\"confidence\":90},\"device_name\":{\"ip_addr\":\"" + device_ip +
           "\",\"name\":\"gate\",\"sn\":\"SN9\",\"type\":\"" + device_type + "\"}}";
}

// Looks at raw bytes, so a single leftover byte anywhere in a record makes it false.
bool IsZero(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

class GroupNetModuleTest : public kxtest::IoFixture {
  protected:
    void SetUp() override {
        StartIoCamera(kAddress);
        if (HasFatalFailure())
            return;
        // Installs the answers for the group commands, which the tests then override one by one.
        // It needs the running camera, so it comes after the start.
        kxtest::InstallCommands(camera_->framed(), kxtest::VoiceGroupCommandTable());
        group_ = std::dynamic_pointer_cast<kxsdk::session::LprGroupNetModule>(
            session_->GetBaseGroupNetModule());
        ASSERT_NE(group_, nullptr);
    }
    void TearDown() override {
        group_.reset();
        IoFixture::TearDown();
    }
    // Connection 0 stands for all connections. The values come back in the order the camera
    // received them, and a frame without "enable" counts as false.
    std::vector<bool> Switches(int connection = 0) {
        std::vector<bool> out;
        for (const auto& f : camera_->framed().Frames()) {
            Json::Value v;
            if (f.cmd == "enable_dg_result" && (connection == 0 || f.connection == connection) &&
                common::JsonParse(f.body, v))
                out.push_back(common::JsonBoolOr(v, "enable", false));
        }
        return out;
    }
    // Drops the channel and waits for the renewal on the new connection.
    void Reconnect(int connection) {
        // The argument is the number the new connection will have, so the first reconnect in a
        // test passes 2 and the next one 3.
        camera_->framed().CloseConnections();
        ASSERT_TRUE(camera_->framed().WaitForAccepted(connection, milliseconds(8000)));
        ASSERT_TRUE(kxtest::WaitUntil([&] {
            for (const auto& f : camera_->framed().Frames())
                if (f.connection == connection && f.cmd == "ivsresult")
                    return true;
            return false;
        }));
        // The group switch may follow the plate subscription in the same renewal, so worker 0 is
        // drained before the caller looks at the frames.
        kxtest::DrainWorker(0);
    }

    std::shared_ptr<kxsdk::session::LprGroupNetModule> group_;
};

TEST_F(GroupNetModuleTest, SwitchNeedsACallbackAndKeepsTheLastAcceptedValue) {
    // Without a callback the switch is refused locally and no frame goes out.
    EXPECT_EQ(group_->SetDGResultEnable(true), -1);
    EXPECT_TRUE(Switches().empty());

    GroupRecorder rec;
    group_->SetPlateGroupInfoCallBack(GroupRecorder::Callback, &rec);
    ASSERT_EQ(group_->SetDGResultEnable(true), 0);
    camera_->framed().SetAnswer("enable_dg_result",
                                Answer::Reply(StateReply("enable_dg_result", 500)));
    EXPECT_EQ(group_->SetDGResultEnable(false), -1);
    // After a rejected switch comes one that gets no answer. Neither may replace the stored true.
    camera_->framed().SetAnswer("enable_dg_result", Answer::NoReply());
    EXPECT_EQ(group_->SetDGResultEnable(false), -1);
    // All three frames reached the camera, so the two failures come from its answers and not from
    // a refusal to send.
    EXPECT_EQ(Switches(), std::vector<bool>({true, false, false}));
    Json::Value sent;
    ASSERT_TRUE(common::JsonParse(BodiesOf(camera_->framed(), "enable_dg_result")[0], sent));
    EXPECT_EQ(common::JsonIntOr(sent, "id", 0), 132156);

    // The renewal repeats the value the camera last accepted.
    camera_->framed().SetAnswer("enable_dg_result", Answer::Reply(StateReply("enable_dg_result")));
    kxtest::PlateRecorder plates;
    plate_->SetPlateInfoCallBack(kxtest::PlateRecorder::Callback, &plates, 0);
    Reconnect(2);
    // Had a failed call changed the stored value, this would be false.
    EXPECT_EQ(Switches(2), std::vector<bool>({true}));

    EXPECT_EQ(group_->GetOkxid(nullptr), -1);
    EXPECT_EQ(group_->EnableDevicegroup(nullptr), -1);
}

TEST_F(GroupNetModuleTest, RenewalSendsFalseWhenNeverSwitchedAndNothingWithoutCallback) {
    kxtest::PlateRecorder plates;
    plate_->SetPlateInfoCallBack(kxtest::PlateRecorder::Callback, &plates, 0);
    Reconnect(2);
    // The plate subscription was renewed, yet no group switch went out because no group callback
    // is set.
    EXPECT_TRUE(Switches(2).empty());

    GroupRecorder rec;
    group_->SetPlateGroupInfoCallBack(GroupRecorder::Callback, &rec);
    Reconnect(3);
    // With a callback set, the renewal sends the switch even though it was never called; its
    // stored value starts as false.
    EXPECT_EQ(Switches(3), std::vector<bool>({false}));
}

TEST_F(GroupNetModuleTest, ImagesAreLoadedByIdAndSerial) {
    char buffer[8];
    // Goes in as the capacity of the buffer and comes back as the number of bytes written, here 8
    // in and 4 out.
    int size = sizeof(buffer);
    ASSERT_EQ(group_->LoadGroupFullImageById(12, "SN-7", buffer, &size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(std::string(buffer, 4), "FULL");
    // A capacity equal to the image size is enough, since no terminator is added.
    size = 4;
    EXPECT_EQ(group_->LoadGroupClipImageById(13, "SN-7", buffer, &size), 0);  // the reply's kind
    // One byte too few makes the call fail and leaves the size at 3 instead of reporting the size
    // needed.
    size = 3;
    EXPECT_EQ(group_->LoadGroupFullImageById(12, "SN-7", buffer, &size), -1);
    EXPECT_EQ(size, 3);

    const auto sent = BodiesOf(camera_->framed(), "dg_json_request");
    // The call with the small buffer is among the three, since the image size is known only once
    // the reply is in.
    ASSERT_EQ(sent.size(), 3u);
    Json::Value full, clip;
    ASSERT_TRUE(common::JsonParse(sent[0], full));
    ASSERT_TRUE(common::JsonParse(sent[1], clip));
    EXPECT_EQ(common::JsonIntOr(full["body"], "image_type", 0), 1);
    EXPECT_EQ(common::JsonIntOr(full["body"], "image_id", 0), 12);
    EXPECT_EQ(common::JsonStringOr(full["body"], "sn", ""), "SN-7");
    EXPECT_EQ(common::JsonIntOr(clip["body"], "image_type", 0), 2);

    camera_->framed().SetAnswer("dg_json_request", Answer::NoReply());
    size = sizeof(buffer);
    EXPECT_EQ(group_->LoadGroupFullImageById(12, "SN-7", buffer, &size), -1);
    EXPECT_EQ(group_->LoadGroupFullImageById(12, nullptr, buffer, &size), -1);
    EXPECT_EQ(group_->LoadGroupFullImageById(12, "SN-7", nullptr, &size), -1);
    EXPECT_EQ(group_->LoadGroupFullImageById(12, "SN-7", buffer, nullptr), -1);
    // Only the unanswered call added a frame, 3 + 1 = 4; the three calls with a null argument were
    // refused before sending.
    EXPECT_EQ(BodiesOf(camera_->framed(), "dg_json_request").size(), 4u);
}

TEST_F(GroupNetModuleTest, GroupPushesReachTheCallbackOnWorkerZero) {
    GroupRecorder rec;
    ASSERT_TRUE(camera_->framed().PushFrame(
        kxtest::GroupPlatePush("input", Record("EARLY", 1, "10.0.0.1", "input"), "")));
    // Lets the early push be handled while no callback is set, so that it cannot turn up later as
    // an extra call.
    Settle();
    group_->SetPlateGroupInfoCallBack(GroupRecorder::Callback, &rec);
    // The first record passed is the input side and the second the output side. For "input" the
    // second one is ignored. The last push names a type but carries no record, so it gives no
    // call.
    const std::string pushes[] = {
        kxtest::GroupPlatePush("input", Record("A111", 5, "10.0.0.1", "input"),
                               Record("IGNORED", 6, "10.0.0.2", "output")),
        kxtest::GroupPlatePush("output", Record("B222", 7, "10.0.0.3", "input"),
                               Record("C333", 8, "10.0.0.4", "output")),
        kxtest::GroupPlatePush("other", Record("D444", 9, "10.0.0.5", "input"),
                               Record("E555", 10, "10.0.0.6", "output")),
        "{\"cmd\":\"dg_plateinfo\",\"body\":{\"record_type\":\"input\"}}",
    };
    for (const auto& p : pushes)
        ASSERT_TRUE(camera_->framed().PushFrame(p));
    Settle();
    const std::thread::id worker0 = kxtest::DrainWorker(0);
    const auto calls = rec.Calls();
    ASSERT_EQ(calls.size(), 3u);

    EXPECT_EQ(calls[0].record_type, 0);
    EXPECT_STREQ(calls[0].input.license, "A111");
    EXPECT_EQ(calls[0].input.uId, 5);
    EXPECT_STREQ(calls[0].input_device.ip_addr, "10.0.0.1");
    // The device type is text in the push and a number in the record: "input" becomes 0 and
    // "output" becomes 1.
    EXPECT_EQ(calls[0].input_device.type, 0);
    EXPECT_TRUE(IsZero(&calls[0].output, sizeof(ZR_PlateResult)));
    EXPECT_TRUE(IsZero(&calls[0].output_device, sizeof(IVS_DG_DEVICE_INFO)));
    EXPECT_EQ(calls[0].handle, handle_);
    EXPECT_EQ(calls[0].user, &rec);
    EXPECT_EQ(calls[0].thread, worker0);

    EXPECT_EQ(calls[1].record_type, 1);
    EXPECT_STREQ(calls[1].input.license, "B222");
    EXPECT_STREQ(calls[1].output.license, "C333");
    EXPECT_STREQ(calls[1].output_device.ip_addr, "10.0.0.4");
    EXPECT_EQ(calls[1].output_device.type, 1);
    EXPECT_STREQ(calls[1].output_device.sn, "SN9");

    // An unknown record type is reported as 1, like "output", but only its input record is filled
    // in.
    EXPECT_EQ(calls[2].record_type, 1);
    EXPECT_STREQ(calls[2].input.license, "D444");
    EXPECT_TRUE(IsZero(&calls[2].output, sizeof(ZR_PlateResult)));
}

}  // namespace
