/*
 * Runs the session's queue items one by one and checks what each hands to its user callback and
 * when it gives its pool buffers back. Most items are built on the stack and called directly, so
 * their callback has finished when the call returns and the results can be read without waiting.
 * The fixture first registers a stub device under one handle, because a plate item whose handle
 * names no session delivers nothing. Image bytes travel in pool buffers that are moved into the
 * item, and after such an item has run or been dropped the tests check that the whole pool is
 * free. Only one test goes through a dispatcher, to cover an item run by a worker and one refused
 * after the stop.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/buffer_pool.h"
#include "common/multi_dispatch.h"
#include "common/pool_buffer.h"
#include "session/lpr_device/runitem/gpio_run_items.h"
#include "session/lpr_device/runitem/plate_enter_leave_run_item.h"
#include "session/lpr_device/runitem/plate_group_run_item.h"
#include "session/lpr_device/runitem/plate_run_item.h"
#include "session/lpr_device/runitem/roadsite_run_item.h"
#include "session/lpr_device/runitem/transmission_run_items.h"
#include "session/lpr_device/runitem/white_list_run_item.h"
#include "session/session_manager.h"
#include "support/pool_check.h"
#include "support/stub_device.h"

namespace {

using namespace kxsdk::session;

using kxtest::StubDevice;

// What the last plate callback got. The record and full_info are not initialised here, so read
// them only after calls shows a delivery, and full_info only when full is true.
struct Seen {
    int calls = 0;
    ZR_PlateResult record;
    int type = -1;
    bool full = false;
    bool clip = false;
    KX_LPRC_IMAGE_INFO full_info;
};

// Copies the structs while the call lasts. The image description is copied by value only, so its
// pBuffer must not be followed later: the item has given the buffer back by the time the test
// looks.
int PlateCallback(long, void* user, const ZR_PlateResult* plate, unsigned int count,
                  KX_LPRC_RESULT_TYPE type, const KX_LPRC_IMAGE_INFO* full,
                  const KX_LPRC_IMAGE_INFO* clip) {
    auto* s = static_cast<Seen*>(user);
    ++s->calls;
    EXPECT_EQ(count, 1u);
    s->record = *plate;
    s->type = type;
    s->full = full != nullptr;
    s->clip = clip != nullptr;
    if (full)
        s->full_info = *full;
    return 0;
}

class RunItemsTest : public ::testing::Test {
  protected:
    // The items look their session up by handle. Without this registration a plate item would run
    // and silently deliver nothing, as the kHandle + 1 case below shows.
    void SetUp() override {
        SessionManager::instance()->put_session(kHandle, std::make_shared<StubDevice>(kHandle));
    }
    void TearDown() override { SessionManager::instance()->Close(kHandle); }

    // Builds the raw bytes of a plate record, the form in which the items take it. The string is
    // as long as the struct, zero bytes included; a shorter one is not taken as a record. The
    // trigger value decides the result type the callback sees: in these tests 2 gives 3, 8 gives 4
    // and 16 gives 5.
    static std::string Record(int color_index, const char* color, int trigger) {
        ZR_PlateResult r;
        std::memset(&r, 0, sizeof(r));
        // Two bytes without a terminator are enough, since the memset above left zeros behind
        // them.
        std::memcpy(r.license, "A1", 2);
        std::strcpy(r.color, color);
        r.nColor = color_index;
        r.uBitsTrigType = trigger;
        return std::string(reinterpret_cast<const char*>(&r), sizeof(r));
    }
    // A pool buffer holding n bytes.
    static PoolBuffer Full(unsigned int n) {
        // Every byte is filled, so a test can check the last one, as the road site test does with
        // index 11 of 12. Returning by value hands the buffer's ownership to the caller.
        PoolBuffer p(n);
        std::memset(p.data(), 'F', n);
        return p;
    }
    // 4660 in decimal, the form in which it shows up in the expected "gpio" line.
    static constexpr int kHandle = 0x1234;
};

// One row of image sizes in bytes and the expected delivery. The has_full value counts only for
// delivered rows, and width only when has_full is set.
struct PlateCase {
    const char* name;
    unsigned int full;  // 0: none
    unsigned int clip;  // 0: none
    int image_flag;
    bool delivered;
    bool has_full;  // full description given
    unsigned int width;
};

// A full image of two bytes cancels the whole callback, while one of three bytes is delivered. A
// clip brings the full description with it, even when there is no full image (its uPitch is then
// 0) or images were not asked for, and the width is then 1 instead of 1920.
TEST_F(RunItemsTest, PlateImageRules) {
    const PlateCase cases[] = {
        {"clip while images were not asked for", 10, 4, 0, true, true, 1},
        {"clip without full image", 0, 4, 1, true, true, 1},
        {"full image of two bytes", 2, 0, 1, false, false, 0},
        {"full image of three bytes", 3, 0, 1, true, true, 1920},
        {"full image not asked for", 10, 0, 0, true, false, 0},
        {"no images", 0, 0, 1, true, false, 0},
    };
    for (const PlateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        // The temporary pool buffers are moved into the item, so from here on the item alone has
        // to give them back.
        PlateRunItem item(&PlateCallback, kHandle, "127.0.0.1", Record(2, "", 2),
                          PoolBuffer(c.full), PoolBuffer(c.clip), &seen, c.image_flag, true);
        item();
        EXPECT_EQ(seen.calls, c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_EQ(seen.full, c.has_full);
            // Type 3 follows from the trigger value 2 given to Record.
            EXPECT_EQ(seen.type, 3);
            EXPECT_STREQ(seen.record.color, "\xbb\xc6\xc9\xab");
            if (c.has_full) {
                EXPECT_EQ(seen.full_info.uWidth, c.width);
                EXPECT_EQ(seen.full_info.uPixelType, 9u);
                EXPECT_EQ(seen.full_info.uPitch, c.full);
            }
        }
        // The item is still in scope here, so its buffers must have gone back during the run and
        // not in its destructor. This holds for the refused two-byte image too.
        EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());
    }
}

// Follows a pool buffer along each way an item can end: destroyed unrun, run but refused, run by a
// worker, and handed to a stopped dispatcher. All the items share one Seen, so its call count adds
// up over the test.
TEST_F(RunItemsTest, PlateItemsReturnTheirBufferOnceRunOrDroppedAndCheckTheSession) {
    Seen seen;
    {
        // Never run (dropped at stop): the destructor gives the buffer back.
        PlateRunItem dropped(&PlateCallback, kHandle, "127.0.0.1", Record(1, "abc", 0), Full(8),
                             PoolBuffer(3), &seen, 1, true);
    }
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());
    // A closed session gets nothing; a short record is not a result.
    PlateRunItem other(&PlateCallback, kHandle + 1, "127.0.0.1", Record(1, "abc", 0), Full(8),
                       PoolBuffer(), &seen, 1, true);
    // No session is registered under kHandle + 1. The item is still alive at the pool check below,
    // so a refused run has to free the buffer itself.
    other();
    PlateRunItem short_record(&PlateCallback, kHandle, "127.0.0.1", "short", Full(8), PoolBuffer(),
                              &seen, 1, true);
    short_record();
    EXPECT_EQ(seen.calls, 0);
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());

    // Through a started dispatcher, on worker 2; then a stopped one drops unrun.
    auto dispatch = std::make_shared<CMultiDispatch>();
    // A dispatcher of the test's own, not the shared instance, so that stopping it touches nothing
    // else.
    ASSERT_TRUE(dispatch->Start());
    // The dispatcher takes over the raw pointer: the test never deletes the item, and the pool
    // check at the end would show one that was kept.
    ASSERT_EQ(dispatch->BindRunItem(
                  new PlateRunItem(&PlateCallback, kHandle, "127.0.0.1", Record(1, "abc", 16),
                                   Full(8), PoolBuffer(), &seen, 1, true),
                  0, 2),
              0);
    // Seen has no lock. Reading it below relies on Stop returning only after the queued item has
    // run and the worker has ended.
    dispatch->Stop();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_STREQ(seen.record.color, "abc");
    EXPECT_EQ(seen.type, 5);
    dispatch->BindRunItem(
        new PlateRunItem(&PlateCallback, kHandle, "127.0.0.1", Record(1, "abc", 0), Full(8),
                         PoolBuffer(), &seen, 1, true),
        0, 2);
    // Still 1 from the run before the stop: the second item was destroyed without being called,
    // and its destructor freed the 8-byte buffer.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());
}

TEST_F(RunItemsTest, QueriedRecordsAndRoadSiteItems) {
    Seen seen;
    // A queried record carries no images, so both image pointers are null. Trigger value 8 gives
    // type 4.
    PlateQueryRunItem query(kHandle, &PlateCallback, Record(1, "x", 8), &seen);
    query();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.type, 4);
    EXPECT_FALSE(seen.full);
    EXPECT_FALSE(seen.clip);

    // The callbacks are plain function pointers, so their lambdas cannot capture; the results go
    // through the user pointer instead.
    struct RoadSeen {
        int calls = 0;
        long handle = 0;
    } road;
    ZR_RoadSiteResult r;
    std::memset(&r, 0, sizeof(r));
    PoolBuffer images = Full(12);
    // The record keeps a raw pointer into the buffer. It stays valid after the move below because
    // a move hands on the same memory, and the item must hold that memory until the callback has
    // returned.
    r.photograph1 = images.data();
    r.photograph1Size = 12;
    RoadsiteRunItem item(
        [](long handle, const ZR_RoadSiteResult* result, void* user) {
            auto* s = static_cast<RoadSeen*>(user);
            ++s->calls;
            s->handle = handle;
            EXPECT_EQ(result->photograph1[11], 'F');
        },
        kHandle, std::string(reinterpret_cast<const char*>(&r), sizeof(r)), std::move(images),
        &road);
    // The callback reads byte 11, the last of the 12, so a buffer freed or cut too early would
    // show here.
    item();
    EXPECT_EQ(road.calls, 1);
    EXPECT_EQ(road.handle, kHandle);
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());
    { RoadsiteRunItem dropped(nullptr, kHandle, std::string(), Full(4), nullptr); }
    EXPECT_TRUE(kxtest::EveryPoolBufferIsFree());
}

// The same JSON record is given as input and as output, so any difference between the two structs
// comes from record_type alone. The record's values are chosen to hit the conversion limits: texts
// that are too long, a fraction, a number out of range and wrong types.
TEST_F(RunItemsTest, GroupPushFillsTheRecordsByRecordType) {
    struct GroupSeen {
        int calls = 0;
        int flag = -1;
        ZR_PlateResult out, in;
        IVS_DG_DEVICE_INFO out_dev, in_dev;
        std::string in_path;
    };
    auto cb = [](long, void* user, int flag, const ZR_PlateResult* out, const ZR_PlateResult* in,
                 const IVS_DG_DEVICE_INFO* out_dev, const IVS_DG_DEVICE_INFO* in_dev) {
        // The callback dereferences all four pointers unchecked: the item passes zeroed structs,
        // not null, for the side that is not filled.
        auto* s = static_cast<GroupSeen*>(user);
        ++s->calls;
        s->flag = flag;
        s->out = *out;
        s->in = *in;
        s->out_dev = *out_dev;
        s->in_dev = *in_dev;
        // The plate pointer is the start of a larger IVS_RESULT_PARAM. The path must be read here
        // through the original pointer, since the copy in s->in holds the ZR_PlateResult part
        // alone.
        s->in_path = reinterpret_cast<const IVS_RESULT_PARAM*>(in)->image_path;
        return 0;
    };
    const std::string record =
        "{\"ivs_result_param\":{\"plate\":\"" + std::string(20, 'P') +
        "\",\"plate_color\":2,\"confidence\":91.7,\"bright\":true,\"direction\":\"1\","
        "\"location\":{\"left\":5},\"timeval\":{\"tv_sec\":1e20,\"decyear\":2021,\"decmon\":7.5},"
        "\"car_color\":300,\"id\":42,\"image_path\":\"/a.jpg\"},"
        "\"device_name\":{\"name\":\"" +
        std::string(200, 'n') + "\",\"ip_addr\":\"127.0.0.9\",\"sn\":\"SN1\",\"type\":\"input\"}}";
    // An unknown record type gives flag 1 like "output", but its output structs stay zeroed as for
    // "input".
    const std::pair<const char*, int> kinds[] = {{"output", 1}, {"input", 0}, {"other", 1}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.first);
        GroupSeen seen;
        PlateGroupRunItem item(cb, kHandle,
                               std::string("{\"record_type\":\"") + k.first +
                                   "\",\"input_record\":" + record +
                                   ",\"output_record\":" + record + "}",
                               &seen);
        item();
        ASSERT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.flag, k.second);
        // 20 characters are cut to 15 and the text is still terminated. The 200-character device
        // name below is cut to 127 in the same way.
        EXPECT_EQ(std::string(seen.in.license), std::string(15, 'P'));
        EXPECT_EQ(seen.in.nColor, 2);
        // 91.7 loses its fraction; it is not rounded to 92.
        EXPECT_EQ(seen.in.nConfidence, 91);
        EXPECT_EQ(seen.in.nBright, 1);
        EXPECT_EQ(seen.in.nDirection, 0);  // a text counts as 0
        EXPECT_EQ(seen.in.rcLocation.left, 5);
        EXPECT_EQ(seen.in.tvSec, 0);  // out of range: absent
        EXPECT_EQ(seen.in.year, 2021);
        EXPECT_EQ(seen.in.month, 0);  // dec members only as integers
        // The field keeps the low byte: 300 - 256 = 44.
        EXPECT_EQ(seen.in.nCarColor, 300 & 0xff);
        EXPECT_EQ(seen.in.uId, 42);
        EXPECT_EQ(seen.in_path, "/a.jpg");
        EXPECT_EQ(std::string(seen.in_dev.name), std::string(127, 'n'));
        EXPECT_STREQ(seen.in_dev.ip_addr, "127.0.0.9");
        EXPECT_EQ(seen.in_dev.type, 0);
        if (std::string(k.first) == "output") {
            EXPECT_EQ(seen.out.uId, 42);
        } else {
            ZR_PlateResult zero;
            std::memset(&zero, 0, sizeof(zero));
            // Compares the whole struct, so a single output field filled by mistake fails the
            // case.
            EXPECT_EQ(std::memcmp(&seen.out, &zero, sizeof(zero)), 0);
            EXPECT_EQ(seen.out_dev.name[0], '\0');
        }
    }
    GroupSeen none;
    PlateGroupRunItem bad(cb, kHandle, "not json", &none);
    // Text that does not parse ends the run before the callback.
    bad();
    EXPECT_EQ(none.calls, 0);
}

// Each item is called right after it is built and adds one line to a shared log, so the final
// comparison checks the arguments and the number of calls together.
TEST_F(RunItemsTest, NotificationItemsPassTheirCopies) {
    struct Log {
        std::vector<std::string> lines;
    } log;
    GpioRunItem gpio(
        [](long h, int g, int v, void* u) {
            static_cast<Log*>(u)->lines.push_back("gpio " + std::to_string(h) + " " +
                                                  std::to_string(g) + " " + std::to_string(v));
        },
        kHandle, 2, 1, &log);
    gpio();
    AlarmPushRunItem alarm(
        [](long, int type, const char* content, void* u) {
            static_cast<Log*>(u)->lines.push_back("alarm " + std::to_string(type) + " " + content);
        },
        kHandle, 7, "door", &log);
    alarm();
    // The length is given because the constructor from a plain literal would stop at the zero: 2
    // letters, the zero and 7 letters make 10 bytes.
    const std::string data("ab\0cdefghi", 10);  // an embedded zero byte survives
    TcpServerRunItem tcp(
        [](long, const char* d, int n, void* u) {
            static_cast<Log*>(u)->lines.push_back("tcp " + std::string(d, n));
        },
        kHandle, data, &log);
    tcp();
    // This item passes on the serial handle it was given, 9, and not the session's handle.
    TtransmissionRunItem serial(
        [](int serial_handle, const char* d, unsigned int n, void* u) {
            static_cast<Log*>(u)->lines.push_back("serial " + std::to_string(serial_handle) + " " +
                                                  std::string(d, n));
        },
        9, data, &log);
    serial();
    // The record is raw bytes without a terminator, so the callback reads it back with an explicit
    // length of 16.
    const std::string io_record(16, 'i');
    IoCtrlResultRunItem io(
        [](long, KX_IO_RESULT* r, void* u) {
            static_cast<Log*>(u)->lines.push_back("io " +
                                                  std::string(reinterpret_cast<char*>(r), 16));
        },
        kHandle, io_record, &log);
    io();
    // The callback looks at just the three bytes that were passed in. It reports type 2 and a null
    // customer, or " customer" would end the line.
    WhiteListRunItem wl(
        [](KXLPRC_WLIST_CB_TYPE type, const KX_LPR_WLIST_VEHICLE* v, const KX_LPR_WLIST_CUSTOMER* c,
           void* u) {
            static_cast<Log*>(u)->lines.push_back("wl " + std::to_string(type) + " " +
                                                  std::string(reinterpret_cast<const char*>(v), 3) +
                                                  (c ? " customer" : ""));
        },
        "veh", &log);
    wl();
    PlateEnterLeaveRunitem el(
        [](long, int state, const char* plate, void* u) {
            static_cast<Log*>(u)->lines.push_back("el " + std::to_string(state) + " " + plate);
        },
        kHandle, 1, "P1", &log);
    el();
    const std::vector<std::string> expected = {
        "gpio 4660 2 1",   "alarm 7 door", "tcp " + data, "serial 9 " + data,
        "io " + io_record, "wl 2 veh",     "el 1 P1",
    };
    EXPECT_EQ(log.lines, expected);

    // Missing callbacks call nothing.
    GpioRunItem(nullptr, kHandle, 0, 0, nullptr)();
    TcpServerRunItem(nullptr, kHandle, data, nullptr)();
    WhiteListRunItem(nullptr, "v", nullptr)();
}

}  // namespace
