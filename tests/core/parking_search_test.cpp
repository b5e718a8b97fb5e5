// The parking-guidance multicast operations (search, re-addressing, lights),
// each case inside a private network namespace of its own with fake devices
// answering on 127.0.0.231 and .232. Our own datagrams are heard only because
// the test switches the multicast loop on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KxLPRSDK.h"
#include "common/settings.h"
#include "support/fake_parking_multicast.h"
#include "support/net_namespace.h"

namespace {

using kxtest::FakeParkingMulticast;

struct Found {
    std::string ip;
    std::string name;
    std::string sn;
};

void Collect(KX_DEVICE_RELATION* relation, void* user) {
    static_cast<std::vector<Found>*>(user)->push_back(
        {relation->device_ip, relation->name, relation->sn});
}

// Runs body in a fresh namespace with the multicast loop on; skips where no
// namespace can be made.
void InNamespace(const std::function<void()>& body) {
    std::string why;
    const bool ran = kxtest::RunInPrivateNetNamespace(
        [&] {
            common::test_hook::mutable_switches().multicast_loop = true;
            body();
            common::test_hook::reset_timings();
        },
        {"127.0.0.231", "127.0.0.232"}, &why);
    if (!ran)
        GTEST_SKIP() << "no private network namespace: " << why;
}

TEST(ParkingSearchTest, TheSearchCollectsEveryAnnouncement) {
    InNamespace([] {
        // "车位" in UTF-8 as the device writes it.
        FakeParkingMulticast a("127.0.0.231", "\xE8\xBD\xA6\xE4\xBD\x8D", "1a2b-3c4d");
        FakeParkingMulticast b("127.0.0.232", "lot B", "5e6f-7081");
        ASSERT_TRUE(a.Start());
        ASSERT_TRUE(b.Start());
        std::vector<Found> found;
        ASSERT_EQ(KxPGS_Sdk_SearchDevice(Collect, &found, 300), 0);
        ASSERT_EQ(found.size(), 2u);
        if (found[0].ip != "127.0.0.231")
            std::swap(found[0], found[1]);
        EXPECT_EQ(found[0].ip, "127.0.0.231");
        EXPECT_EQ(found[0].name, "\xB3\xB5\xCE\xBB");  // GB2312
        EXPECT_EQ(found[0].sn, "1a2b-3c4d");
        EXPECT_EQ(found[1].ip, "127.0.0.232");
        EXPECT_EQ(found[1].name, "lot B");
        EXPECT_EQ(found[1].sn, "5e6f-7081");
        // One request, as the styled text.
        const auto heard = a.Heard();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].bytes, "{\n   \"type\" : \"srch_dev\"\n}\n");
    });
}

TEST(ParkingSearchTest, AShortTimeOutSendsNothingAndAQuietNetworkFindsNothing) {
    InNamespace([] {
        FakeParkingMulticast a("127.0.0.231", "lot", "1-2");
        ASSERT_TRUE(a.Start());
        std::vector<Found> found;
        EXPECT_EQ(KxPGS_Sdk_SearchDevice(Collect, &found, 199), -1);
        KX_DEVICE_FILTER_CFG filter;
        memset(&filter, 0, sizeof filter);
        strcpy(filter.second_ip, "1.2.3.4");  // an empty first address passes
        EXPECT_EQ(KxPGS_Sdk_SearchFilterDevice(Collect, &found, 200, &filter), 0);
        EXPECT_EQ(found.size(), 1u);
        EXPECT_EQ(a.Heard().size(), 1u);  // the 199 ms search sent nothing
        a.Stop();
        found.clear();
        EXPECT_EQ(KxPGS_Sdk_SearchDevice(Collect, &found, 200), 0);
        EXPECT_TRUE(found.empty());
        // A null callback is allowed.
        EXPECT_EQ(KxPGS_Sdk_SearchDevice(nullptr, nullptr, 200), 0);
    });
}

TEST(ParkingSearchTest, AddressAndLightDatagramsReachTheGroupOnlyAfterTheirChecks) {
    InNamespace([] {
        FakeParkingMulticast a("127.0.0.231", "lot", "1-2");
        ASSERT_TRUE(a.Start());
        EXPECT_EQ(KxPGS_Sdk_RootOpenLight(5, 1), -1);
        KX_IP_CONFIG_PARAMTER entry;
        memset(&entry, 0, sizeof entry);
        strcpy(entry.ip, "192.168.1.10");
        strcpy(entry.gateway, "192.168.2.1");
        strcpy(entry.netmask, "255.255.255.0");
        EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 1), -1);

        EXPECT_EQ(KxPGS_Sdk_RootOpenLight(4, 1), 0);
        ASSERT_TRUE(a.WaitForHeard(1, 2000));
        strcpy(entry.gateway, "192.168.1.1");
        EXPECT_EQ(KxPGS_Sdk_RootSetDeviceIp(&entry, 1), 0);
        KX_DEVICE_FILTER_CFG filter;
        memset(&filter, 0, sizeof filter);
        strcpy(filter.first_ip, "10.0.0.1");
        EXPECT_EQ(KxPGS_Sdk_FilterOpenLight(0, 2, &filter), 0);
        ASSERT_TRUE(a.WaitForHeard(3, 2000));
        const auto heard = a.Heard();
        ASSERT_EQ(heard.size(), 3u);
        for (const auto& d : heard)
            EXPECT_EQ(d.bytes, "null\n");
    });
}

}  // namespace
