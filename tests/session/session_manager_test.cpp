/*
 * Checks the session registry through its public calls, with stub devices in place of real ones.
 * Most tests run on a registry of their own: they register devices by handle, look them up by
 * handle or address, hang serial and record entries on them, and then close sessions to see what
 * goes with them. Sessions come first in that order, because a serial record is accepted only for
 * a device that is registered at that moment. The stub's destructor calls back into the registry
 * and counts itself, which ties the registry's locking and its ownership of devices into one
 * check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "session/handle_allocator.h"
#include "session/session_manager.h"
#include "support/stub_device.h"

namespace {

using kxsdk::session::BaseDevice;
using kxsdk::session::SerialSessionMap;
using kxsdk::session::SessionManager;

// A device of the tests that reaches the registry from its destructor and
// counts its destructions.
class StubDevice : public kxtest::StubDevice {
  public:
    // A null registry, the default, gives a device whose destructor leaves the registry alone. The
    // handle is stored here as well, so that the destructor can use it for its lookup.
    StubDevice(int handle, std::string ip, SessionManager* registry = nullptr)
        : kxtest::StubDevice(handle, std::move(ip)), handle_(handle), registry_(registry) {}
    ~StubDevice() override {
        // A device's destructor may reach the registry: it must not run under
        // the registry lock.
        if (registry_)
            registry_->get_session(static_cast<long>(handle_));
        // The count comes after the lookup, so it moves only once the call into the registry has
        // returned. A lookup stuck on the lock would hang the test here.
        destroyed++;
    }

    // Shared by all stubs and not reset between tests, so a test reads it first and compares
    // against that reading.
    static std::atomic<int> destroyed;

  private:
    int handle_;
    // Not owned. The registry must still be alive when a device that points to it is destroyed.
    SessionManager* registry_;
};
std::atomic<int> StubDevice::destroyed{0};

std::shared_ptr<StubDevice> Make(int handle, const char* ip, SessionManager* r = nullptr) {
    return std::make_shared<StubDevice>(handle, ip, r);
}

// Argument order is session, serial, channel: Serial(1, 101, 2) is serial handle 101 on channel 2
// of session 1.
std::shared_ptr<SerialSessionMap> Serial(int session, int serial, int channel) {
    auto s = std::make_shared<SerialSessionMap>();
    s->session_handle = session;
    s->serial_handle = serial;
    s->channel = channel;
    return s;
}

TEST(BaseDeviceTest, FreshDeviceDefaults) {
    StubDevice d(0, "");
    BaseDevice& b = d;
    EXPECT_FALSE(b.IsConnect());
    EXPECT_EQ(-1, b.GetPlayHandle());
    EXPECT_EQ(-1, b.GetRealPlayHandle());
    EXPECT_EQ(-1, b.GetDecodePlayHandle());
    EXPECT_EQ(8131, b.GetTcpPort());
    EXPECT_EQ(8557, b.GetRtspPort());
    EXPECT_EQ(5566, b.GetWlistPort());
    EXPECT_EQ(5567, b.GetRecordPort());
    EXPECT_EQ(800, b.GetCloudPort());
    EXPECT_EQ(80, b.GetDeviceHttpPort());
    EXPECT_EQ(0, b.GetDeviceKind());
    EXPECT_FALSE(b.IsByCloud());
    EXPECT_EQ("unkown", b.GetType());
    EXPECT_EQ(nullptr, b.get_isn());
    EXPECT_TRUE(b.SendMessage(0, "", "", false).empty());
    EXPECT_FALSE(b.GetBaseEncryptModule());
    EXPECT_FALSE(b.GetBaseGpioModule());
    EXPECT_FALSE(b.GetBaseGroupNetModule());
    EXPECT_FALSE(b.GetMaintenanceModule());
    EXPECT_FALSE(b.GetHardwareParamModule());
    EXPECT_FALSE(b.GetBasePlateModule());
    EXPECT_FALSE(b.GetBaseTtransmissionModule());
    EXPECT_FALSE(b.GetBaseStoreModule());
    EXPECT_FALSE(b.GetBaseVoiceMoudle());
    EXPECT_FALSE(b.GetBaseImageModule());
    EXPECT_FALSE(b.GetBaseWhiteListMoudle());
    EXPECT_FALSE(b.GetParkingBusinessModule());
    EXPECT_FALSE(b.GetLprFaceModule());
    EXPECT_FALSE(b.GetLprRoadSietModule());
    EXPECT_FALSE(b.GetTovCameraParamModule());
    b.SetPlayHandle(4);
    b.SetRealPlayHandle(5);
    b.SetDecodePlayHandle(6);
    EXPECT_EQ(4, b.GetPlayHandle());
    EXPECT_EQ(5, b.GetRealPlayHandle());
    EXPECT_EQ(6, b.GetDecodePlayHandle());
}

TEST(BaseDeviceTest, DeletingThroughTheInterfaceRunsTheDerivedDestructor) {
    int before = StubDevice::destroyed;
    // The static type is the interface, so the count goes up only if its destructor is virtual.
    BaseDevice* b = new StubDevice(1, "127.0.0.1");
    delete b;
    EXPECT_EQ(before + 1, StubDevice::destroyed.load());
}

class SessionManagerTest : public ::testing::Test {
  protected:
    // gtest builds a new fixture object for each test, so the handles and addresses of one test
    // cannot collide with those of another.
    SessionManager r;
};

TEST_F(SessionManagerTest, LookupByHandle) {
    auto a = Make(7, "127.0.0.7");
    // The first argument is 0 while the device carries 7, and the lookups below find it under 7
    // and not under 0: the argument does not choose the key.
    EXPECT_TRUE(r.put_session(0, a));
    EXPECT_EQ(a, r.get_session(7L));
    EXPECT_EQ(nullptr, r.get_session(0L));
    EXPECT_EQ(nullptr, r.get_session(8L));
    // The key is the device's own handle, widened: a long handle with the same
    // low bits but other high bits names nothing.
    EXPECT_EQ(nullptr, r.get_session(7L + (1L << 32)));
}

TEST_F(SessionManagerTest, RegistrationRefusesHandleZeroDuplicatesAndEmptyDevices) {
    auto first = Make(5, "127.0.0.5");
    auto second = Make(5, "127.0.0.6");
    EXPECT_TRUE(r.put_session(5, first));
    // Same handle, another device and address: the second is refused and the first stays
    // registered, so a registration does not replace a live session.
    EXPECT_FALSE(r.put_session(5, second));
    EXPECT_EQ(first, r.get_session(5L));
    EXPECT_FALSE(r.put_session(0, Make(0, "127.0.0.9")));
    EXPECT_FALSE(r.put_session(1, nullptr));
}

TEST_F(SessionManagerTest, AddressLookupAndCloseTakeTheSmallestHandle) {
    auto high = Make(40, "127.0.0.2");
    auto low = Make(12, "127.0.0.2");
    auto other = Make(3, "127.0.0.3");
    // The handles go in as 40, 3, 12. Of the two devices sharing an address the lower handle comes
    // later, so a lookup that took the first one registered would return the wrong device.
    ASSERT_TRUE(r.put_session(0, high));
    ASSERT_TRUE(r.put_session(0, other));
    ASSERT_TRUE(r.put_session(0, low));
    EXPECT_EQ(low, r.get_session(std::string("127.0.0.2")));
    EXPECT_EQ(other, r.get_session(std::string("127.0.0.3")));
    EXPECT_EQ(nullptr, r.get_session(std::string("127.0.0.4")));
    // One close by address takes one session: 12 goes, and the same address then leads to 40.
    r.Close(std::string("127.0.0.2"));
    EXPECT_EQ(nullptr, r.get_session(12L));
    EXPECT_EQ(high, r.get_session(std::string("127.0.0.2")));
    r.Close(std::string("127.0.0.4"));  // nothing
    EXPECT_EQ(other, r.get_session(3L));
}

TEST_F(SessionManagerTest, CloseByHandleKeepsTheDeviceAliveForItsHolders) {
    auto a = Make(9, "127.0.0.9");
    ASSERT_TRUE(r.put_session(0, a));
    auto held = r.get_session(9L);
    r.Close(9L);
    // Closing a handle that is already gone does nothing.
    r.Close(9L);
    EXPECT_EQ(nullptr, r.get_session(9L));
    EXPECT_EQ(a, held);
}

TEST_F(SessionManagerTest, DeviceDestructorRunsOutsideTheRegistryLock) {
    int before = StubDevice::destroyed;
    // No variable here keeps these devices, so taking them out of the registry must destroy them.
    // Closing by handle, closing by address and the full clean-up each remove one, and each
    // destructor calls get_session on the same registry.
    ASSERT_TRUE(r.put_session(0, Make(21, "127.0.0.21", &r)));
    ASSERT_TRUE(r.put_session(0, Make(22, "127.0.0.22", &r)));
    ASSERT_TRUE(r.put_session(0, Make(23, "127.0.0.23", &r)));
    r.Close(21L);
    r.Close(std::string("127.0.0.22"));
    r.CleanUp();
    EXPECT_EQ(before + 3, StubDevice::destroyed.load());
}

TEST_F(SessionManagerTest, SerialRecords) {
    const auto one = Make(1, "127.0.0.1");
    const auto two = Make(2, "127.0.0.2");
    ASSERT_TRUE(r.put_session(0, one));
    ASSERT_TRUE(r.put_session(0, two));
    EXPECT_FALSE(r.PutSerialHandle(nullptr, one));
    EXPECT_TRUE(r.PutSerialHandle(Serial(1, 100, 0), one));
    // Serial handles are unique across sessions: 100 belongs to session 1, so session 2 is refused
    // even with another channel.
    EXPECT_FALSE(r.PutSerialHandle(Serial(2, 100, 3), two));
    EXPECT_TRUE(r.PutSerialHandle(Serial(1, 101, 2), one));
    ASSERT_TRUE(r.GetSessionIdFromSerialHandle(101));
    EXPECT_EQ(2, r.GetSessionIdFromSerialHandle(101)->channel);
    EXPECT_EQ(nullptr, r.GetSessionIdFromSerialHandle(102));
    // This lookup goes by the pair of session and channel, not by the serial handle.
    ASSERT_TRUE(r.GetSessionIdFromChannel(1, 0));
    EXPECT_EQ(100, r.GetSessionIdFromChannel(1, 0)->serial_handle);
    EXPECT_EQ(nullptr, r.GetSessionIdFromChannel(2, 0));
    // Popping frees the number, so session 2 can take 100 in the last line, where it was refused
    // above.
    r.PopSerialHandle(100);
    EXPECT_EQ(nullptr, r.GetSessionIdFromSerialHandle(100));
    EXPECT_TRUE(r.PutSerialHandle(Serial(2, 100, 3), two));
}

// A start records its channel only while its own session is registered: one
// closed meanwhile, or replaced under the same handle, takes no record.
TEST_F(SessionManagerTest, SerialRecordsOfItsOwnLiveSessionOnly) {
    const auto owner = Make(61, "127.0.0.61");
    EXPECT_FALSE(r.PutSerialHandle(Serial(61, 700, 0), owner));
    ASSERT_TRUE(r.put_session(0, owner));
    EXPECT_FALSE(r.PutSerialHandle(nullptr, owner));
    EXPECT_FALSE(r.PutSerialHandle(Serial(61, 700, 0), nullptr));
    // This device has the right handle, 61, but is a different object from the registered one. The
    // owner is compared by identity, so a matching number is not enough.
    EXPECT_FALSE(r.PutSerialHandle(Serial(61, 700, 0), Make(61, "127.0.0.62")));
    EXPECT_TRUE(r.PutSerialHandle(Serial(61, 700, 0), owner));
    EXPECT_FALSE(r.PutSerialHandle(Serial(61, 700, 1), owner));  // serial handle taken
    r.Close(61L);
    EXPECT_EQ(nullptr, r.GetSessionIdFromSerialHandle(700));
    // The owner object is still alive through the local pointer, but its session is closed. Being
    // registered counts, not being alive.
    EXPECT_FALSE(r.PutSerialHandle(Serial(61, 701, 1), owner));
    EXPECT_EQ(nullptr, r.GetSessionIdFromChannel(61, 1));
}

TEST_F(SessionManagerTest, RecordHandles) {
    // 0 means that the session has no record handle.
    EXPECT_EQ(0, r.GetRecordHandle(4));
    r.PutRecordHandle(4, 77);
    // The second put does not overwrite: 77 stays until it is popped.
    r.PutRecordHandle(4, 78);
    EXPECT_EQ(77, r.GetRecordHandle(4));
    r.PopRecordHandle(4);
    EXPECT_EQ(0, r.GetRecordHandle(4));
}

TEST_F(SessionManagerTest, ClosingASessionRemovesItsSerialAndRecordEntries) {
    const auto a = Make(31, "127.0.0.31");
    const auto b = Make(32, "127.0.0.32");
    ASSERT_TRUE(r.put_session(0, a));
    ASSERT_TRUE(r.put_session(0, b));
    ASSERT_TRUE(r.PutSerialHandle(Serial(31, 500, 0), a));
    ASSERT_TRUE(r.PutSerialHandle(Serial(31, 501, 1), a));
    ASSERT_TRUE(r.PutSerialHandle(Serial(32, 502, 0), b));
    r.PutRecordHandle(31, 9);
    r.PutRecordHandle(32, 10);
    // Session 31 takes both its serial entries and its record handle with it, while those of
    // session 32 stay. Closing by address further down cleans up in the same way.
    r.Close(31L);
    EXPECT_EQ(nullptr, r.GetSessionIdFromSerialHandle(500));
    EXPECT_EQ(nullptr, r.GetSessionIdFromSerialHandle(501));
    EXPECT_EQ(0, r.GetRecordHandle(31));
    EXPECT_TRUE(r.GetSessionIdFromSerialHandle(502));
    EXPECT_EQ(10, r.GetRecordHandle(32));
    r.Close(std::string("127.0.0.32"));
    EXPECT_EQ(nullptr, r.GetSessionIdFromSerialHandle(502));
    EXPECT_EQ(0, r.GetRecordHandle(32));
}

TEST_F(SessionManagerTest, SetupCleanUpCycle) {
    ASSERT_EQ(0, r.Setup());
    // A second Setup without a CleanUp between is refused with -1.
    EXPECT_EQ(-1, r.Setup());
    ASSERT_TRUE(r.get_rpc_service());
    EXPECT_TRUE(r.get_rpc_service()->get_service()->IsRun());
    const auto device = Make(41, "127.0.0.41");
    ASSERT_TRUE(r.put_session(0, device));
    ASSERT_TRUE(r.PutSerialHandle(Serial(41, 600, 0), device));
    r.CleanUp();
    EXPECT_EQ(nullptr, r.get_session(41L));
    EXPECT_EQ(nullptr, r.GetSessionIdFromSerialHandle(600));
    // The service object can still be fetched after CleanUp; it has merely stopped running. Setup
    // then succeeds again, so the cycle can be repeated.
    EXPECT_FALSE(r.get_rpc_service()->get_service()->IsRun());
    EXPECT_EQ(0, r.Setup());
    r.CleanUp();
}

TEST(SessionManagerInstance, OneRegistryPerProcess) {
    EXPECT_EQ(SessionManager::instance(), SessionManager::instance());
}

TEST(SessionManagerInstance, SessionsUnderAllocatedHandles) {
    SessionManager r;
    // Both registrations below succeed only if the allocator hands out two different handles and
    // neither is 0, since the registry refuses zero and duplicates.
    int h1 = kxsdk::session::HandleAllocator::Acquire();
    int h2 = kxsdk::session::HandleAllocator::Acquire();
    ASSERT_TRUE(r.put_session(0, Make(h1, "127.0.0.51")));
    ASSERT_TRUE(r.put_session(0, Make(h2, "127.0.0.52")));
    EXPECT_EQ("127.0.0.51", r.get_session(static_cast<long>(h1))->GetDeviceIp());
    EXPECT_EQ("127.0.0.52", r.get_session(static_cast<long>(h2))->GetDeviceIp());
    kxsdk::session::HandleAllocator::Release(h1);
    kxsdk::session::HandleAllocator::Release(h2);
}

}  // namespace
