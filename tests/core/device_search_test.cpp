// The device search against announcements sent on loopback, each test inside a
// private network namespace of its own (the search binds the fixed port 22100
// and joins a multicast group).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KxLPRSDK.h"
#include "common/json_util.h"
#include "common/settings.h"
#include "core/device_finder_manage.h"
#include "core/multi_recv.h"
#include "core/park_device_finder.h"
#include "support/net_namespace.h"
#include "support/wait_until.h"

namespace {

using kxsdk::core::DeviceFinderManage;
using kxsdk::core::MultiRecv;

// Checks the device search by sending it datagrams and recording its callbacks. A test fills in an
// Announcement, Bytes lays it out, and a Sender puts it on loopback or on the multicast group;
// OnFound or OnFoundEx then appends a Found to the Seen given as user pointer. Sync brackets the
// datagrams under test with markers, so once the second marker is reported the counts are final.
// Two tests use MultiRecv and ParkDeviceFinder directly instead. The defaults here form an
// announcement the search accepts, and tests change single fields from there.
struct Announcement {
    uint8_t magic[3] = {'K', 'X', 0};
    uint16_t word4 = 0x0102;
    uint16_t word6 = 0x0509;
    // The length the datagram claims, kept apart from size, its real length, so that a test can
    // make the two disagree: size 125 with this left at 124.
    uint16_t length_field = 124;
    uint32_t serial_low = 0x11223344;
    uint32_t serial_high = 0x55667788;
    uint16_t port = 8131;
    std::string text = "camera";
    uint8_t block[20] = {};  // bytes 92-111; 108-109 hold the second port
    const char* second_address = "10.0.0.2";
    const char* first_address = "10.0.0.1";
    size_t size = 124;

    // Stores the port low byte first. 0x1F90 puts 0x90 in block[16] and 0x1F in block[17], which
    // are bytes 108 and 109 because the block starts at 92.
    void SecondPort(uint16_t value) {
        block[16] = static_cast<uint8_t>(value & 0xFF);
        block[17] = static_cast<uint8_t>(value >> 8);
    }

    // Writes each field at its fixed offset, integers low byte first whatever the host's own order
    // is. Bytes not written stay zero.
    std::vector<uint8_t> Bytes() const {
        // At least 124 bytes are allocated so that the writes below stay in bounds even for a
        // shorter datagram. The resize at the end sets the real length: size 123 drops the last
        // zero byte, size 125 keeps one extra zero.
        std::vector<uint8_t> b(size < 124 ? 124 : size, 0);
        auto le16 = [&](size_t at, uint16_t v) {
            b[at] = static_cast<uint8_t>(v & 0xFF);
            b[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        auto le32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        std::memcpy(b.data(), magic, 3);
        le16(4, word4);
        le16(6, word6);
        le32(20, serial_low);
        le32(24, serial_high);
        le16(44, length_field);
        le16(52, port);
        // The text has bytes 56 to 91. A longer one is cut at 36 bytes, and one of exactly 36
        // leaves no zero byte before the block at 92.
        std::memcpy(b.data() + 56, text.data(), text.size() < 36 ? text.size() : 36);
        std::memcpy(b.data() + 92, block, 20);
        // inet_pton already yields network order, so the address bytes are copied as they are and
        // do not go through le32.
        in_addr a{};
        inet_pton(AF_INET, second_address, &a);
        std::memcpy(b.data() + 112, &a.s_addr, 4);
        inet_pton(AF_INET, first_address, &a);
        std::memcpy(b.data() + 116, &a.s_addr, 4);
        b.resize(size);
        return b;
    }
};

// Copies of one callback's arguments, so a test can read them after the callback has returned. The
// two addresses stay empty when OnFound made the entry.
struct Found {
    std::string text;
    std::string sender;
    unsigned short port = 0;
    unsigned short second_port = 0;
    unsigned int high = 0;
    unsigned int low = 0;
    std::string first_address;
    std::string second_address;
    void* user = nullptr;
};

// What the callbacks saw, shared with the search thread.
struct Seen {
    // Guards found. The readers below hand out copies or counts, so no reference into the vector
    // outlives the lock.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Found> found;

    void Add(Found f) {
        {
            std::lock_guard<std::mutex> g(mutex);
            found.push_back(std::move(f));
        }
        // Notifying after the lock is released lets a woken waiter take the mutex without blocking
        // on this thread again.
        changed.notify_all();
    }
    std::vector<Found> Snapshot() {
        std::lock_guard<std::mutex> g(mutex);
        return found;
    }
    // Waits until a device with this low serial half is recorded, or until the time is up. The
    // condition is tested before sleeping, so an earlier report returns true at once.
    bool Has(unsigned int low, std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> g(mutex);
        return changed.wait_for(g, wait, [&] {
            for (const Found& f : found) {
                if (f.low == low)
                    return true;
            }
            return false;
        });
    }
    // Looks at the low half alone, so announcements that are to be counted separately need
    // different low halves.
    size_t Count(unsigned int low) {
        std::lock_guard<std::mutex> g(mutex);
        size_t n = 0;
        for (const Found& f : found)
            n += f.low == low ? 1 : 0;
        return n;
    }
};

void OnFound(const char* text, const char* sender, unsigned short port, unsigned short second,
             unsigned int high, unsigned int low, void* user) {
    // The user pointer comes back from the start call and has to be a Seen that outlives the
    // search.
    Found f{text, sender, port, second, high, low, "", "", user};
    static_cast<Seen*>(user)->Add(f);
}

void OnFoundEx(const char* text, const char* sender, unsigned short port, unsigned short second,
               unsigned int high, unsigned int low, char* first, char* second_address, void* user) {
    Found f{text, sender, port, second, high, low, first, second_address, user};
    static_cast<Seen*>(user)->Add(f);
}

// Owns one UDP socket for its whole life; the ordering that Sync relies on comes from using this
// single socket. Pass it by reference, since a copy would close the same descriptor a second time.
class Sender {
  public:
    Sender() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Sender() {
        if (fd_ >= 0)
            close(fd_);
    }
    // True means the kernel accepted the whole datagram, not that a listener received it.
    bool SendTo(const char* address, uint16_t port, const std::vector<uint8_t>& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, address, &to.sin_addr);
        return sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
                      sizeof to) == static_cast<ssize_t>(bytes.size());
    }
    bool Send(const std::vector<uint8_t>& bytes) { return SendTo("127.0.0.1", 22100, bytes); }

  private:
    int fd_;
};

// Sends a marker announcement until the search reports it: the listener is then
// bound, and datagrams sent afterwards from the same socket arrive in order.
bool Sync(Sender& sender, Seen& seen, uint32_t serial_low) {
    Announcement marker;
    // The number must be new to both the search and seen. A device is reported once per search,
    // and a number already recorded would make Has return true at once and prove nothing.
    marker.serial_low = serial_low;
    marker.text = "marker";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Copies sent before the listener is bound are lost, hence the repetition. Copies still
        // queued after the first report are dropped as duplicates and do not disturb later counts.
        sender.Send(marker.Bytes());
        // The 20 ms wait also paces the loop, to about 500 markers at most within the ten seconds.
        if (seen.Has(serial_low, std::chrono::milliseconds(20)))
            return true;
    }
    return false;
}

class DeviceSearchTest : public ::testing::Test {
  protected:
    // Shortens the waits before a search starts, so that passes, retries and stops take
    // milliseconds and fit well inside the tests' own deadlines.
    void SetUp() override {
        auto& t = common::test_hook::mutable_timings();
        t.search_select_wait_ms = 20;
        t.search_rejoin_ms = 50;
        t.search_retry_backoff_ms = 10;
    }
    void TearDown() override {
        // Stop before the reset, so that no search is running while the timings change. A test
        // that has already stopped its search is fine, as a further stop does nothing.
        KXLPRClient_StopFindDevice();
        common::test_hook::reset_timings();
    }

    // Runs body in a private network namespace; false (test skipped) when none.
    bool InNamespace(const std::function<void()>& body) {
        std::string why;
        if (!kxtest::RunInPrivateNetNamespace(body, {}, &why)) {
            why_ = why;
            return false;
        }
        return true;
    }
    // Why no namespace could be made, kept for the skip message in the macro below.
    std::string why_;
};

// The search is stopped before the test's recorders go out of scope: its
// thread may still be delivering an announcement.
#define RUN_IN_NAMESPACE(...)                                         \
    do {                                                              \
        const bool ran = InNamespace(__VA_ARGS__);                    \
        KXLPRClient_StopFindDevice();                                 \
        if (!ran)                                                     \
            GTEST_SKIP() << "no private network namespace: " << why_; \
    } while (0)

TEST_F(DeviceSearchTest, ReportsEachDeviceOncePerSearch) {
    Seen seen;
    RUN_IN_NAMESPACE([&] {
        Sender sender;
        ASSERT_EQ(KXLPRClient_StartFindDevice(&OnFound, &seen), 0);
        ASSERT_TRUE(Sync(sender, seen, 1));

        Announcement a;
        a.text = "gate north";
        a.port = 8131;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(sender.Send(a.Bytes()));
        // Marker 2 leaves the same socket after the three copies, so its report shows that they
        // have been read and that no second report is still to come.
        ASSERT_TRUE(Sync(sender, seen, 2));
        EXPECT_EQ(seen.Count(a.serial_low), 1u);
        EXPECT_EQ(seen.Count(1), 1u) << "the marker, sent many times, once too";

        const std::vector<Found> found = seen.Snapshot();
        // Marker 1, the announcement and marker 2, in the order sent, which puts the announcement
        // at index 1.
        ASSERT_EQ(found.size(), 3u);
        const Found& f = found[1];
        EXPECT_EQ(f.text, "gate north");
        EXPECT_EQ(f.sender, "127.0.0.1");
        EXPECT_EQ(f.port, 8131);
        // The block is all zero here, so no second port is reported.
        EXPECT_EQ(f.second_port, 0);
        EXPECT_EQ(f.high, 0x55667788u);
        EXPECT_EQ(f.low, 0x11223344u);
        EXPECT_EQ(f.user, &seen);

        // A new search forgets the devices of the last one.
        KXLPRClient_StopFindDevice();
        ASSERT_EQ(KXLPRClient_StartFindDevice(&OnFound, &seen), 0);
        // Markers 3 and 4 are new numbers because seen still holds the reports of the first
        // search.
        ASSERT_TRUE(Sync(sender, seen, 3));
        ASSERT_TRUE(sender.Send(a.Bytes()));
        ASSERT_TRUE(Sync(sender, seen, 4));
        // One report from each of the two searches.
        EXPECT_EQ(seen.Count(a.serial_low), 2u);
        KXLPRClient_StopFindDevice();
    });
}

TEST_F(DeviceSearchTest, DropsMalformedAnnouncements) {
    struct Case {
        const char* name;
        std::function<void(Announcement&)> change;
        bool reported;
    };
    // The last two cases swap the bytes of accepted values, 0x0509 to 0x0905 and 0x0102 to 0x0201,
    // so a reader with the wrong byte order would let them through.
    const std::vector<Case> cases = {
        {"magic JW", [](Announcement& a) { std::memcpy(a.magic, "JW\0", 3); }, true},
        {"magic KX1", [](Announcement& a) { a.magic[2] = 1; }, false},
        {"magic AB", [](Announcement& a) { std::memcpy(a.magic, "AB\0", 3); }, false},
        {"125 bytes", [](Announcement& a) { a.size = 125; }, false},
        {"125 bytes, field 125",
         [](Announcement& a) {
             // Claimed and real length agree here, which shows that agreement is not enough: the
             // length has to be 124.
             a.size = 125;
             a.length_field = 125;
         },
         false},
        {"123 bytes, field 123",
         [](Announcement& a) {
             a.size = 123;
             a.length_field = 123;
         },
         false},
        {"field 120", [](Announcement& a) { a.length_field = 120; }, false},
        {"word 6 0x0905", [](Announcement& a) { a.word6 = 0x0905; }, false},
        {"word 4 0x0201", [](Announcement& a) { a.word4 = 0x0201; }, false},
    };
    Seen seen;
    RUN_IN_NAMESPACE([&] {
        Sender sender;
        ASSERT_EQ(KXLPRClient_StartFindDevice(&OnFound, &seen), 0);
        ASSERT_TRUE(Sync(sender, seen, 1));
        for (size_t i = 0; i < cases.size(); ++i) {
            Announcement a;
            // Each case gets its own low half, 100 for the first and 101 for the second, so that
            // its reports can be counted apart from the others and from the markers.
            a.serial_low = static_cast<uint32_t>(100 + i);
            cases[i].change(a);
            ASSERT_TRUE(sender.Send(a.Bytes()));
        }
        // A dropped announcement leaves no trace, so its absence can be checked only after this
        // later marker has come through.
        ASSERT_TRUE(Sync(sender, seen, 2));
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(seen.Count(static_cast<unsigned int>(100 + i)), cases[i].reported ? 1u : 0u);
        }
    });
}

TEST_F(DeviceSearchTest, ReadsTheFieldsOfAnAnnouncement) {
    Seen seen;
    RUN_IN_NAMESPACE([&] {
        Sender sender;
        ASSERT_EQ(KXLPRClient_StartFindDeviceEx(&OnFoundEx, &seen), 0);
        ASSERT_TRUE(Sync(sender, seen, 1));

        Announcement zero_block;  // all of 92-111 zero: no second port
        zero_block.serial_low = 10;
        Announcement port_block;
        port_block.serial_low = 11;
        port_block.SecondPort(0x1F90);
        Announcement other_byte;  // 108-109 zero, another byte of the block set
        other_byte.serial_low = 12;
        // Byte 95 of the datagram. A block that is not empty must still give port 0 when bytes 108
        // and 109 are zero.
        other_byte.block[3] = 1;
        other_byte.SecondPort(0);
        Announcement full_text;  // all 36 text bytes used, no zero byte
        full_text.serial_low = 13;
        full_text.text = std::string(36, 'T');
        Announcement swapped;  // high and low of another device swapped
        // The reverse of zero_block, whose high half is 0x55667788 and low half 10. Identity must
        // keep the halves in order for both to be reported.
        swapped.serial_low = 0x55667788;
        swapped.serial_high = 10;
        Announcement same_low;
        // Shares its low half with zero_block and differs in the high one, so a search that
        // compared low halves alone would drop it as a duplicate.
        same_low.serial_low = 10;
        same_low.serial_high = 0xFFFFFFFF;
        for (const Announcement* a :
             {&zero_block, &port_block, &other_byte, &full_text, &swapped, &same_low})
            ASSERT_TRUE(sender.Send(a->Bytes()));
        ASSERT_TRUE(Sync(sender, seen, 2));

        std::vector<Found> found = seen.Snapshot();
        // Six announcements between two markers. Indexes 1 to 6 follow the order of the list
        // above, which the checks below depend on.
        ASSERT_EQ(found.size(), 8u);
        EXPECT_EQ(found[1].second_port, 0);
        EXPECT_EQ(found[2].second_port, 0x1F90);
        EXPECT_EQ(found[3].second_port, 0);
        EXPECT_EQ(found[4].text, std::string(36, 'T'));
        EXPECT_EQ(found[5].low, 0x55667788u);
        EXPECT_EQ(found[5].high, 10u);
        EXPECT_EQ(found[6].high, 0xFFFFFFFFu);
        // The address at byte 116 comes first.
        EXPECT_EQ(found[1].first_address, "10.0.0.1");
        EXPECT_EQ(found[1].second_address, "10.0.0.2");
        EXPECT_EQ(found[1].sender, "127.0.0.1");
    });
}

TEST_F(DeviceSearchTest, HearsAnnouncementsSentToTheGroup) {
    Seen seen;
    RUN_IN_NAMESPACE([&] {
        ASSERT_EQ(KXLPRClient_StartFindDevice(&OnFound, &seen), 0);
        Sender sender;
        Announcement a;
        a.serial_low = 77;
        bool heard = false;
        // The search thread joins the group some time after the start call returns, and a datagram
        // sent before that is lost, so the announcement is repeated until heard.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!heard && std::chrono::steady_clock::now() < deadline) {
            sender.SendTo("228.5.6.2", 22100, a.Bytes());
            heard = seen.Has(77, std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(heard);
        // Every interface joined in the first pass.
        for (const MultiRecv::NetworkInterfaceState& entry :
             DeviceFinderManage::GetInstance()->lpr_finder().receiver().Interfaces()) {
            // Later passes, 50 ms apart, may already have moved an entry from 1 to 0, so the check
            // rules out 2 instead of asking for 1.
            EXPECT_NE(entry.state, 2) << entry.name;
        }
    });
}

TEST_F(DeviceSearchTest, SecondStartFailsAndTheFirstSearchGoesOn) {
    Seen first;
    Seen second;
    RUN_IN_NAMESPACE([&] {
        Sender sender;
        ASSERT_EQ(KXLPRClient_StartFindDevice(&OnFound, &first), 0);
        // Both start calls use the same finder, so a running search refuses either kind with -1.
        EXPECT_EQ(KXLPRClient_StartFindDevice(&OnFound, &second), -1);
        EXPECT_EQ(KXLPRClient_StartFindDeviceEx(&OnFoundEx, &second), -1);
        ASSERT_TRUE(Sync(sender, first, 1));
        // The marker has reached the first recorder by now, so an empty second one shows that the
        // refused starts did not replace or add a callback.
        EXPECT_TRUE(second.Snapshot().empty());
    });
}

TEST_F(DeviceSearchTest, StopWithoutASearchDoesNothing) {
    Seen seen;
    RUN_IN_NAMESPACE([&] {
        KXLPRClient_StopFindDevice();
        KXLPRClient_StopFindDevice();
        // The finder is as it was: a search starts and hears the network.
        Sender sender;
        ASSERT_EQ(KXLPRClient_StartFindDevice(&OnFound, &seen), 0);
        ASSERT_TRUE(Sync(sender, seen, 1));
    });
}

// Captures what the process writes to its standard error stream.
class StderrCapture {
  public:
    StderrCapture() {
        // Non-blocking, because Restore reads while the write end is still open and would
        // otherwise wait for more once the pipe is empty. Output beyond the pipe's capacity is not
        // kept, so this suits short messages.
        if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        saved_ = dup(2);
        dup2(pipe_[1], 2);
    }
    ~StderrCapture() { Restore(); }
    // Puts the old stream back and returns the captured text. saved_ becomes -1, so a second call,
    // such as the destructor's, skips the work and returns the same text.
    std::string Restore() {
        if (saved_ >= 0) {
            // Flushed while descriptor 2 still leads to the pipe; buffered text would otherwise go
            // to the real stream.
            fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
            char buffer[4096];
            ssize_t n;
            // Ends when the empty pipe makes read return -1.
            while ((n = read(pipe_[0], buffer, sizeof buffer)) > 0)
                text_.append(buffer, static_cast<size_t>(n));
            close(pipe_[0]);
            close(pipe_[1]);
        }
        return text_;
    }

  private:
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
    std::string text_;
};

size_t Occurrences(const std::string& text, const std::string& piece) {
    size_t n = 0;
    // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
    // in "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

TEST_F(DeviceSearchTest, BindFailuresBackOffAndAreReportedOncePerStreak) {
    Seen seen;
    std::string errors;
    uint64_t failures = 0;
    RUN_IN_NAMESPACE([&] {
        // A socket on the port without address reuse makes every bind fail.
        const int blocker = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(22100);
        ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);

        StderrCapture capture;
        MultiRecv& receiver = DeviceFinderManage::GetInstance()->lpr_finder().receiver();
        // The receiver belongs to a shared instance and may carry failures from earlier searches,
        // so the test works with the difference.
        const uint64_t before = receiver.SocketFailures();
        ASSERT_EQ(KXLPRClient_StartFindDevice(&OnFound, &seen), 0);
        // Three failures show that the search keeps retrying. An expectation, not an assertion,
        // lets the body go on to close the blocker and stop the search.
        EXPECT_TRUE(kxtest::WaitUntil([&] { return receiver.SocketFailures() >= before + 3; }));
        close(blocker);
        Sender sender;
        EXPECT_TRUE(Sync(sender, seen, 1)) << "the search recovers once the port is free";
        failures = receiver.SocketFailures() - before;
        // Stopped before the stream is restored, so that what the search writes up to its end is
        // captured.
        KXLPRClient_StopFindDevice();
        errors = capture.Restore();
    });
    EXPECT_GE(failures, 3u);
    // At least three failures in a row, yet one message.
    EXPECT_EQ(Occurrences(errors, "Bind error ... ..."), 1u) << errors;
}

TEST_F(DeviceSearchTest, StopDuringTheBackOffEndsPromptly) {
    // Set before the start. With a one-minute back-off, a stop that sat out the wait would miss
    // the 30-second limit below.
    common::test_hook::mutable_timings().search_retry_backoff_ms = 60000;
    Seen seen;
    RUN_IN_NAMESPACE([&] {
        const int blocker = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(22100);
        ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
        // Keeps the expected bind message out of the test output; the destructor restores the
        // stream when the body ends.
        StderrCapture capture;
        MultiRecv& receiver = DeviceFinderManage::GetInstance()->lpr_finder().receiver();
        const uint64_t before = receiver.SocketFailures();
        ASSERT_EQ(KXLPRClient_StartFindDevice(&OnFound, &seen), 0);
        // After the first failure the search has the 60-second back-off ahead of it, so the stop
        // below falls into that wait.
        ASSERT_TRUE(kxtest::WaitUntil([&] { return receiver.SocketFailures() > before; }));
        const auto begin = std::chrono::steady_clock::now();
        KXLPRClient_StopFindDevice();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
        close(blocker);
    });
}

TEST_F(DeviceSearchTest, MembershipPassesSkipWhatTheLastPassJoined) {
    std::vector<std::vector<int>> passes;
    std::vector<std::string> names;
    RUN_IN_NAMESPACE([&] {
        // A receiver of its own with no search running, so a pass happens only when the loop asks
        // for one. The socket stays the same throughout, and the kernel keeps its memberships
        // between passes.
        MultiRecv receiver;
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        for (int pass = 0; pass < 3; ++pass) {
            EXPECT_EQ(receiver.ChangeMulticastMembership(fd, "228.5.6.2"), 0);
            std::vector<int> states;
            // Cleared for each pass, so that the names of the last one remain for the check.
            names.clear();
            for (const MultiRecv::NetworkInterfaceState& e : receiver.Interfaces()) {
                states.push_back(e.state);
                names.push_back(e.name);
            }
            passes.push_back(states);
        }
        close(fd);
    });
    // "localhost" (the system's choice) and lo.
    ASSERT_EQ(names, (std::vector<std::string>{"localhost", "lo"}));
    EXPECT_EQ(passes[0], (std::vector<int>{1, 1}));
    EXPECT_EQ(passes[1], (std::vector<int>{0, 0})) << "joined last pass: not asked again";
    // The socket is still a member from the first pass, so the kernel refuses the repeated join
    // with EADDRINUSE, and the pass has to count that as joined.
    EXPECT_EQ(passes[2], (std::vector<int>{1, 1})) << "asked again; already a member counts";
}

// A parking-guidance device: answers the search text on the group once.
TEST_F(DeviceSearchTest, ParkingFinderAsksTheGroupAndReadsTheAnswer) {
    Seen seen;
    std::string asked;
    RUN_IN_NAMESPACE([&] {
        const int device = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // The finder listens on port 23100 of the same host, so the port must be shareable, and
        // the option has to be set before bind.
        setsockopt(device, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(23100);
        ASSERT_EQ(bind(device, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
        // The zeroed interface field leaves the choice of interface to the kernel. The join comes
        // before the finder starts, or its question could go by unheard.
        ip_mreq join{};
        inet_pton(AF_INET, "228.5.6.2", &join.imr_multiaddr);
        ASSERT_EQ(setsockopt(device, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join), 0);
        // Without a limit, recv would block forever if no question came. After five seconds it
        // returns -1 and the assertion on n fails.
        timeval tv{5, 0};
        setsockopt(device, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

        kxsdk::core::ParkDeviceFinder finder;
        ASSERT_TRUE(finder.StartFindDevice(&OnFound, &seen));
        char buffer[256];
        const ssize_t n = recv(device, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0);
        asked.assign(buffer, static_cast<size_t>(n));

        Sender sender;
        const std::string noise = "not json";
        const std::string other = "{\"type\":\"other\",\"body\":{\"name\":\"x\",\"sn\":\"1-2\"}}";
        const std::string answer =
            "{\"type\":\"dev_bro\",\"body\":{\"name\":\"guide 3\",\"sn\":\"1a2b-3c4d\"}}";
        // The answer goes last, so once it is reported the two texts before it have been passed
        // over, and a single entry in seen shows that neither was taken for a device.
        for (const std::string* text : {&noise, &other, &answer})
            sender.SendTo("228.5.6.2", 23100, std::vector<uint8_t>(text->begin(), text->end()));
        EXPECT_TRUE(seen.Has(0x3c4d, std::chrono::seconds(5)));
        finder.StopFindDevice();
        close(device);
    });
    EXPECT_EQ(asked, "{\"type\":\"srch_dev\"}");
    const std::vector<Found> found = seen.Snapshot();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "guide 3");
    // The answer carries no port; 80 and the second port 0 come from the finder.
    EXPECT_EQ(found[0].port, 80);
    EXPECT_EQ(found[0].second_port, 0);
    // The serial number splits at the dash and both parts are read as hexadecimal: "1a2b-3c4d"
    // gives high 0x1a2b and low 0x3c4d.
    EXPECT_EQ(found[0].high, 0x1a2bu);
    EXPECT_EQ(found[0].low, 0x3c4du);
}

}  // namespace
