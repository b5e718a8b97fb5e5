// The missed-record fetch at its production period: a fetch every 30 s, and
// records the camera holds behind a full fetch of ids it does not hold arrive
// with the next one.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/multi_dispatch.h"
#include "session/lpr_device/lpr_device.h"
#include "session/lpr_device/results_fixture.h"
#include "session/lpr_device/white_list/lpr_c_whitelist_moudle.h"
#include "session/session_manager.h"
#include "support/fake_camera.h"
#include "support/fake_camera_results.h"
#include "support/fake_camera_wlist.h"
#include "support/wait_until.h"

namespace {

using kxsdk::session::LprCWhiteListMoudle;
using kxtest::WaitUntil;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

const char kAddress[] = "127.0.0.150";

TEST(LostPlateFetchSlow, HeldRecordsBehindAFetchOfUnheldIdsArriveWithTheNextFetch) {
    kxtest::PlateRecorder offline;  // outlives the dispatcher, which calls it
    ASSERT_EQ(kxsdk::session::SessionManager::instance()->Setup(), 0);
    ASSERT_TRUE(CMultiDispatch::GetInstance()->Start());
    {
        kxtest::FakeCameraOptions options;
        options.address = kAddress;
        options.tcp_port = 0;
        // The options make the camera one whose session builds the module type cast to below;
        // without that the null check on the module fails.
        options.keeps_white_list = true;
        kxtest::FakeCamera camera(options);
        ASSERT_TRUE(camera.Start());
        kxtest::FakeCameraResults results(camera.framed());
        kxtest::FakeCameraWhiteList wlist(camera.framed());
        // 2..21 fill the first fetch of 20; the camera holds only 22..30.
        for (int id = 22; id <= 30; ++id)
            wlist.AddRecord(id, "S" + std::to_string(id), "IMG" + std::to_string(id));
        // The camera reports 1 as its highest id although it holds 22..30, so the module starts
        // counting from 1 and takes everything above it as missed.
        wlist.SetMaxId(1);
        auto session = std::make_shared<kxsdk::session::lpr_device>();
        session->SetTcpPort(camera.tcp_port());
        const int handle = session->Login(kAddress, camera.http_port(), "admin", "123456");
        ASSERT_NE(handle, 0);
        ASSERT_TRUE(camera.framed().WaitForAccepted(1, milliseconds(10000)));
        session->GeneratorModule(1);
        ASSERT_TRUE(kxsdk::session::SessionManager::instance()->put_session(handle, session));
        auto module =
            std::dynamic_pointer_cast<LprCWhiteListMoudle>(session->GetBaseWhiteListMoudle());
        ASSERT_NE(module, nullptr);

        // Taken before the callback is set, so the time measured to the first fetch cannot come
        // out shorter than the real wait. The bound of 29 s leaves a second of slack under the 30
        // s period.
        const auto bound = Clock::now();
        ASSERT_EQ(
            module->SetOfflinePlateInfoCallBack(&kxtest::PlateRecorder::Callback, &offline, 1), 0);
        // With 1 as the last id, a push of 31 leaves 2..30 as the gap: 29 ids. The pushed id
        // itself is not queued.
        module->AddRecvPlateId(31);
        ASSERT_EQ(module->LostIds().size(), 29u);
        auto fetches = [&] { return wlist.Requests("select_by_sql").size(); };
        ASSERT_TRUE(
            WaitUntil([&] { return fetches() >= 1; }, milliseconds(40000), milliseconds(10)));
        const auto first = Clock::now();
        EXPECT_GE(first - bound, milliseconds(29000));
        // The first fetch asked for 2..21, none of which the camera holds, so no record can have
        // come yet.
        EXPECT_EQ(offline.Count(), 0u);
        // The ids left out have moved behind 22..30, so the second fetch of 20 asks for 22..30 and
        // then 2..12, and its answer brings all nine held records.
        ASSERT_TRUE(
            WaitUntil([&] { return offline.Count() == 9; }, milliseconds(75000), milliseconds(10)));
        const auto arrived = Clock::now();
        EXPECT_LT(arrived - first, seconds(75));
        EXPECT_GE(arrived - first, milliseconds(29000));  // with the second fetch, not sooner
        EXPECT_EQ(fetches(), 2u);

        // The test's own reference goes first, so that it does not keep the module alive past the
        // session's end and the dispatcher's stop.
        module.reset();
        kxsdk::session::SessionManager::instance()->Close(handle);
        session->Unlogin();
    }
    CMultiDispatch::GetInstance()->Stop();
    CMultiDispatch::ClearInstance();
    kxsdk::session::SessionManager::instance()->CleanUp();
}

}  // namespace
