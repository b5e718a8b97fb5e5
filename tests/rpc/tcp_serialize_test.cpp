/*
 * Checks how a received byte stream is cut into frames and named, and how outgoing frames and
 * heartbeats are laid out. Most cases put raw bytes in a Buffer and call Analysis on it
 * repeatedly, comparing the state and name of each call and the bytes left over. A frame is an
 * 8-byte header, "KX", a type and a big-endian body length, followed by the body. The codec
 * carries the last body from one call to the next, so GetRecvText has to be read before the
 * following Analysis.
 */
#include "rpc/tcp_serialize.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rpc/tcp_heartbeat.h"
#include "support/fake_framed_device.h"

namespace {

using kxsdk::rpc::FrameState;
using kxsdk::session::TcpSerialize;
using kxtest::MakeFrame;
using kxtest::MakeHeader;

// What one Analysis call returned, with the name as it stood afterwards, also when the frame had
// none.
struct Step {
    FrameState state;
    std::string name;
};

// Calls Analysis until it asks for more bytes, and records that last kIncomplete too. The same
// name string goes into each call, so a table row such as {kN, "get_x"}, {kI, ""} also proves that
// a stale name is cleared.
std::vector<Step> Drain(TcpSerialize& codec, const common::BufferPtr& buf) {
    std::vector<Step> out;
    std::string name;
    // The cap ends the loop even if the codec stops consuming and never reports kIncomplete.
    for (int i = 0; i < 16; ++i) {
        FrameState s = codec.Analysis(buf, name);
        out.push_back({s, name});
        if (s == FrameState::kIncomplete)
            break;
    }
    return out;
}

common::BufferPtr BufferOf(const std::string& bytes) {
    auto buf = std::make_shared<common::Buffer>();
    buf->Append(bytes.data(), bytes.size());
    return buf;
}

TEST(TcpSerializeEncode, FrameLayoutAndBodyLimit) {
    TcpSerialize codec;
    std::string frame = codec.Encode("{\"cmd\":\"a\"}", 11);
    ASSERT_EQ(frame.size(), 19u);
    // The explicit length of 8 is needed because the literal holds NUL bytes. The last four bytes
    // are the body length, high byte first: 11 is 00 00 00 0b, and 8 + 11 gives the 19 above.
    EXPECT_EQ(frame.substr(0, 8), std::string("KX\0\0\0\0\0\x0b", 8));
    EXPECT_EQ(frame.substr(8), "{\"cmd\":\"a\"}");

    // The largest body that can be sent: 8184 plus the 8-byte header is 8192, and 8184 is 0x1ff8.
    std::string big(8184, 'x');
    frame = codec.Encode(big.data(), static_cast<uint32_t>(big.size()));
    ASSERT_EQ(frame.size(), 8192u);
    EXPECT_EQ(frame.substr(0, 8), std::string("KX\0\0\0\0\x1f\xf8", 8));
    // At 8185 bytes Encode gives an empty string, not a cut frame. An empty body still gives a
    // bare header, so the two results can be told apart.
    big.push_back('x');
    EXPECT_EQ(codec.Encode(big.data(), static_cast<uint32_t>(big.size())), "");
    EXPECT_EQ(codec.Encode("", 0), std::string("KX\0\0\0\0\0\0", 8));
}

// One row of the table: the input, what each call must return up to and including the closing
// kIncomplete, and what must stay buffered.
struct NamingCase {
    const char* label;
    std::string bytes;
    std::vector<Step> steps;  // results of successive Analysis calls
    size_t left;              // bytes still buffered at the end
};

// googletest finds this by argument-dependent lookup and prints the label in place of the raw
// bytes, which can be binary and very long.
void PrintTo(const NamingCase& c, std::ostream* os) {
    *os << c.label;
}

class TcpSerializeNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(TcpSerializeNaming, NamesFramesInOrder) {
    const NamingCase& c = GetParam();
    TcpSerialize codec;
    auto buf = BufferOf(c.bytes);
    std::vector<Step> got = Drain(codec, buf);
    // Has to be an ASSERT, since the loop below indexes both vectors with the same i.
    ASSERT_EQ(got.size(), c.steps.size()) << c.label;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].state, c.steps[i].state) << c.label << " step " << i;
        EXPECT_EQ(got[i].name, c.steps[i].name) << c.label << " step " << i;
    }
    EXPECT_EQ(buf->Length(), c.left) << c.label;
}

const FrameState kI = FrameState::kIncomplete;
const FrameState kU = FrameState::kUnnamed;
const FrameState kN = FrameState::kNamed;

// Only the announced length is too large; 11 bytes really follow. A codec that believed the header
// would wait for the rest and never reach the good frame behind it.
std::string Oversized() {
    // Announces one byte more than the receive buffer can hold.
    return MakeHeader(0, TcpSerialize::kMaxRecvBody + 1) + "{\"cmd\":\"x\"}";
}

// Bytes that may still begin a frame stay buffered and other junk is dropped: "garbageK" leaves 1,
// and "zzKX" with a NUL leaves 3. A partial body leaves everything, 12 of 19 bytes in its row.
// Some names are mapped, so "ivs_result" comes out as "ivsresult" and "get_image" as
// "get_offline_image". A frame without a usable name is still consumed and reported as kUnnamed,
// so it does not hold up the next one.
INSTANTIATE_TEST_SUITE_P(
    Table, TcpSerializeNaming,
    ::testing::Values(
        NamingCase{"cmd", MakeFrame("{\"cmd\":\"get_x\"}"), {{kN, "get_x"}, {kI, ""}}, 0},
        NamingCase{
            "ivs_result", MakeFrame("{\"cmd\":\"ivs_result\"}"), {{kN, "ivsresult"}, {kI, ""}}, 0},
        NamingCase{"get_image",
                   MakeFrame("{\"cmd\":\"get_image\"}"),
                   {{kN, "get_offline_image"}, {kI, ""}},
                   0},
        NamingCase{"type only", MakeFrame("{\"type\":\"talk\"}"), {{kN, "talk"}, {kI, ""}}, 0},
        NamingCase{"cmd wins over type",
                   MakeFrame("{\"type\":\"t\",\"cmd\":\"c\"}"),
                   {{kN, "c"}, {kI, ""}},
                   0},
        NamingCase{"cmd number", MakeFrame("{\"cmd\":5}"), {{kN, "5"}, {kI, ""}}, 0},
        NamingCase{"cmd real", MakeFrame("{\"cmd\":5.5}"), {{kN, "5.5"}, {kI, ""}}, 0},
        NamingCase{"cmd bool", MakeFrame("{\"cmd\":true}"), {{kN, "true"}, {kI, ""}}, 0},
        NamingCase{"cmd null", MakeFrame("{\"cmd\":null}"), {{kU, ""}, {kI, ""}}, 0},
        NamingCase{"cmd object", MakeFrame("{\"cmd\":{\"a\":1}}"), {{kU, ""}, {kI, ""}}, 0},
        NamingCase{"state_code only", MakeFrame("{\"state_code\":200}"), {{kU, ""}, {kI, ""}}, 0},
        NamingCase{"array", MakeFrame("[1,2]"), {{kU, ""}, {kI, ""}}, 0},
        NamingCase{
            "comment allowed", MakeFrame("/* c */ {\"cmd\":\"a\"}"), {{kN, "a"}, {kI, ""}}, 0},
        NamingCase{"json then NUL and image",
                   MakeFrame(std::string("{\"cmd\":\"ivs_result\"}\0\xff\xd8\xff", 24)),
                   {{kN, "ivsresult"}, {kI, ""}},
                   0},
        NamingCase{"IR record",
                   MakeFrame(std::string("IR\x01\x00\x7f", 5)),
                   {{kN, "ivsresult"}, {kI, ""}},
                   0},
        NamingCase{"not json", MakeFrame("hello"), {{kU, ""}, {kI, ""}}, 0},
        NamingCase{"deep nesting", MakeFrame(std::string(5000, '[')), {{kU, ""}, {kI, ""}}, 0},
        NamingCase{"empty body", MakeFrame(""), {{kU, ""}, {kI, ""}}, 0},
        NamingCase{"heartbeat", kxtest::MakeHeartbeat(), {{kN, "heartbeat"}, {kI, ""}}, 0},
        NamingCase{"heartbeat with body", MakeFrame("zz", 1), {{kN, "heartbeat"}, {kI, ""}}, 0},
        NamingCase{"type 2", MakeFrame("binary", 2), {{kN, "ivsresult"}, {kI, ""}}, 0},
        NamingCase{"type 7 consumed", MakeFrame("{\"cmd\":\"a\"}", 7), {{kU, ""}, {kI, ""}}, 0},
        NamingCase{"two frames",
                   MakeFrame("{\"cmd\":\"a\"}") + MakeFrame("{\"cmd\":\"b\"}"),
                   {{kN, "a"}, {kN, "b"}, {kI, ""}},
                   0},
        NamingCase{"unnamed then named",
                   MakeFrame("[]") + MakeFrame("{\"cmd\":\"b\"}"),
                   {{kU, ""}, {kN, "b"}, {kI, ""}},
                   0},
        NamingCase{"lone K waits", "K", {{kI, ""}}, 1},
        NamingCase{"partial header waits", std::string("KX\0\0\0", 5), {{kI, ""}}, 5},
        NamingCase{
            "partial body waits", MakeFrame("{\"cmd\":\"a\"}").substr(0, 12), {{kI, ""}}, 12},
        NamingCase{"junk before frame resyncs",
                   "AB" + MakeFrame("{\"cmd\":\"a\"}"),
                   {{kN, "a"}, {kI, ""}},
                   0},
        NamingCase{"junk with KX inside",
                   "xKX\x09zz" + MakeFrame("{\"cmd\":\"a\"}"),
                   {{kN, "a"}, {kI, ""}},
                   0},
        // A "KX" of frame type 3 whose length would swallow the real frame behind
        // it: only the type tells it from a header.
        NamingCase{"junk header of type 3 before frame resyncs",
                   "zz" +
                       MakeHeader(3, static_cast<uint32_t>(MakeFrame("{\"cmd\":\"a\"}").size())) +
                       MakeFrame("{\"cmd\":\"a\"}"),
                   {{kN, "a"}, {kI, ""}},
                   0},
        NamingCase{"junk only", "garbage", {{kI, ""}}, 0},
        NamingCase{"junk then lone K", "garbageK", {{kI, ""}}, 1},
        NamingCase{"junk then partial header", std::string("zzKX\0", 5), {{kI, ""}}, 3},
        NamingCase{"oversized header is junk",
                   Oversized() + MakeFrame("{\"cmd\":\"b\"}"),
                   {{kN, "b"}, {kI, ""}},
                   0},
        NamingCase{"largest body fits",
                   MakeHeader(2, TcpSerialize::kMaxRecvBody) +
                       std::string(TcpSerialize::kMaxRecvBody, 'i'),
                   {{kN, "ivsresult"}, {kI, ""}},
                   0}),
    [](const ::testing::TestParamInfo<NamingCase>& info) {
        // googletest accepts only letters, digits and underscores in these names, so "cmd null"
        // becomes "cmd_null". Labels must stay distinct after this change, because test names may
        // not repeat.
        std::string n = info.param.label;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(TcpSerializeAnalysis, FrameSplitIntoSingleBytesIsNamedOnItsLastByte) {
    TcpSerialize codec;
    auto buf = std::make_shared<common::Buffer>();
    std::string frame = MakeFrame("{\"cmd\":\"split\"}");
    std::string name;
    // Stops one byte short of the whole frame, as the last byte is appended separately below.
    for (size_t i = 0; i + 1 < frame.size(); ++i) {
        buf->Append(&frame[i], 1);
        ASSERT_EQ(codec.Analysis(buf, name), FrameState::kIncomplete) << "byte " << i;
        // An incomplete frame must be left untouched in the buffer: after i + 1 appended bytes, i
        // + 1 are still there.
        ASSERT_EQ(buf->Length(), i + 1);
    }
    buf->Append(&frame.back(), 1);
    EXPECT_EQ(codec.Analysis(buf, name), FrameState::kNamed);
    EXPECT_EQ(name, "split");
    EXPECT_EQ(buf->Length(), 0u);
}

TEST(TcpSerializeAnalysis, RecvTextIsTheLastBodyBinarySafe) {
    TcpSerialize codec;
    // The count of 25 is 20 bytes of JSON and 5 of binary tail. Without it the string would end at
    // the first NUL and the test would miss a codec that cuts the body there.
    std::string body("{\"cmd\":\"ivs_result\"}\0\x01\x02\x00\x03", 25);
    auto buf = BufferOf(MakeFrame(body) + MakeFrame("{\"cmd\":\"b\"}"));
    std::string name;
    ASSERT_EQ(codec.Analysis(buf, name), FrameState::kNamed);
    EXPECT_EQ(codec.GetRecvText(), body);
    // This call replaces the stored body, and the shorter text must show no remains of the longer
    // one.
    ASSERT_EQ(codec.Analysis(buf, name), FrameState::kNamed);
    EXPECT_EQ(codec.GetRecvText(), "{\"cmd\":\"b\"}");
}

// Resident bytes of the process (second field of /proc/self/statm, in pages).
size_t ResidentBytes() {
    // A failure to open or parse gives 0, which the test below rejects before it measures.
    FILE* f = fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long size = 0, resident = 0;
    const int got = fscanf(f, "%lu %lu", &size, &resident);
    fclose(f);
    return got == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

TEST(TcpSerializeMemory, IdleCodecsHoldOnlyThePagesTheirFramesUsed) {
    // Many sessions stay idle: a codec that only ever saw heartbeats and small
    // replies must not hold its whole receive buffer in memory.
    constexpr int kCodecs = 32;
    const size_t before = ResidentBytes();
    ASSERT_GT(before, 0u);
    // Holds all the codecs until the measurement, so their memory is counted together.
    std::vector<std::unique_ptr<TcpSerialize>> codecs;
    std::string name;
    for (int i = 0; i < kCodecs; ++i) {
        codecs.push_back(std::make_unique<TcpSerialize>());
        auto buf = BufferOf(kxtest::MakeHeartbeat() + MakeFrame("{\"cmd\":\"small\"}"));
        // The first call takes the heartbeat and the second the small reply, so both kinds of
        // frame have passed through the codec.
        ASSERT_EQ(codecs.back()->Analysis(buf, name), FrameState::kNamed);
        ASSERT_EQ(codecs.back()->Analysis(buf, name), FrameState::kNamed);
        ASSERT_EQ(name, "small");
    }
    // The difference is unsigned. If the process has shrunk, min picks the current figure, so the
    // subtraction does not wrap to a huge number.
    const size_t grown = ResidentBytes() - std::min(before, ResidentBytes());
    // Codecs that touched their whole buffers would grow the process by about 32 times
    // kRecvBufferSize, eight times this limit.
    EXPECT_LT(grown, kCodecs * TcpSerialize::kRecvBufferSize / 8)
        << grown / kCodecs << " bytes per codec";
    // The buffer still takes the largest body.
    std::string largest(TcpSerialize::kMaxRecvBody, '\x5a');
    // The "IR" start gets the body named without any JSON in it. The frame goes to a codec already
    // used for small ones.
    largest[0] = 'I';
    largest[1] = 'R';
    auto buf = BufferOf(MakeFrame(largest));
    ASSERT_EQ(codecs.front()->Analysis(buf, name), FrameState::kNamed);
    EXPECT_EQ(codecs.front()->GetRecvText(), largest);
}

TEST(TcpHeartbeatFrame, BytesAndCheck) {
    kxsdk::session::TcpHeartbeat hb;
    ASSERT_EQ(hb.length(), 8u);
    EXPECT_EQ(std::string(hb.data(), hb.length()), kxtest::MakeHeartbeat());

    // A match consumes exactly the 8 heartbeat bytes and leaves the 4 of "rest". A failed check
    // consumes nothing, so the data stays there for other readers.
    auto buf = BufferOf(kxtest::MakeHeartbeat() + "rest");
    EXPECT_TRUE(hb.check_data_is_heart(buf));
    EXPECT_EQ(buf->Length(), 4u);
    EXPECT_FALSE(hb.check_data_is_heart(buf));
    EXPECT_EQ(buf->Length(), 4u);
    auto short_buf = BufferOf(std::string("KX\x01", 3));
    EXPECT_FALSE(hb.check_data_is_heart(short_buf));  // not a whole frame yet
    EXPECT_EQ(short_buf->Length(), 3u);
}

}  // namespace
