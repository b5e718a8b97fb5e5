/*
 * Pins the exact request texts CommondAnalysis builds and the values its parsers take from
 * replies. The request tests mostly compare the whole string, so member order, spacing, quoting
 * and the final newline all count. The parser tests put a marker into the outputs first: a marker
 * that survives shows a field was left alone, while a 0 or an empty text shows it was overwritten.
 * The parsers differ on this, and also on what a true result promises, so a rule seen in one test
 * does not carry over to the next. The tests can run in any order, since they share nothing but
 * two constant names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KxLPRSDK.h"
#include "protocol/commond_analysis.h"

namespace {

// The styled form sorts members by name, indents by three spaces and ends with a newline. The two
// builders differ in the type of id: GetCommonRequst writes a bare number, GeneratCommonCmd a
// quoted text, so swapping one for the other changes what is sent.
TEST(CommonRequests, StyledTextsWithTheirIdTypes) {
    EXPECT_EQ(CommondAnalysis::GetCommonRequst("get_snapshot", 12345),
              "{\n   \"cmd\" : \"get_snapshot\",\n   \"id\" : 12345\n}\n");
    EXPECT_EQ(CommondAnalysis::GeneratCommonCmd("get_max_rec_id", "123124"),
              "{\n   \"cmd\" : \"get_max_rec_id\",\n   \"id\" : \"123124\"\n}\n");
}

// Arguments reach the body in the order given: 2 becomes mode and 7 becomes strength. The id is a
// fixed text here.
TEST(FeatureRequests, StyledTexts) {
    EXPECT_EQ(CommondAnalysis::SetDenoiseRequst(2, 7),
              "{\n   \"body\" : {\n      \"mode\" : 2,\n      \"strength\" : 7\n   },\n"
              "   \"cmd\" : \"set_denoise\",\n   \"id\" : \"132156\"\n}\n");
    // The offline requests carry no id and no body; the interval sits at the top level.
    EXPECT_EQ(CommondAnalysis::setOfflineCheckRequest(30),
              "{\n   \"cmd\" : \"offline\",\n   \"interval\" : 30\n}\n");
    EXPECT_EQ(CommondAnalysis::offlineCancelRequest(),
              "{\n   \"cmd\" : \"offline\",\n   \"sucmd\" : \"cancel\"\n}\n");
    // Here the fixed id is a number, unlike the quoted one of set_denoise, and the argument lands
    // in body as window_size.
    EXPECT_EQ(CommondAnalysis::StartCameraTalkRequest(640),
              "{\n   \"block_flag\" : 1,\n   \"body\" : {\n      \"window_size\" : 640\n   },\n"
              "   \"id\" : 132156,\n   \"module\" : \"AVS_REQUEST_MESSAGE\",\n"
              "   \"type\" : \"audio_start_talk\",\n   \"userinfo\" : \"qowpeirutyhfjk7\"\n}\n");
}

// The second argument must be present but leaves no trace in the output. The password goes through
// the JSON writer, so pw"1 is sent with its quote escaped.
TEST(ParaExport, NeedsBothTextsAndSendsOnlyThePassword) {
    EXPECT_EQ(CommondAnalysis::GeneratParaExportCmd(3, "x", "pw\"1"),
              "{\n   \"cmd\" : \"para_export\",\n   \"id\" : \"132156\",\n   \"level\" : 3,\n"
              "   \"user_pwd\" : \"pw\\\"1\"\n}\n");
    // A null in either text gives an empty string instead of a request, so a caller has to check
    // for empty before sending.
    EXPECT_EQ(CommondAnalysis::GeneratParaExportCmd(3, nullptr, "pw"), "");
    EXPECT_EQ(CommondAnalysis::GeneratParaExportCmd(3, "x", nullptr), "");
}

// This text is pieced together, not produced by the JSON writer: a space follows the colon of
// level, user_pwd and parameters but no other colon, and no newline ends it. That is what lets the
// parameters go out byte for byte.
TEST(ParaImport, AssembledByteForByte) {
    // A null second argument is accepted here, though the export refuses it. Neither it nor the
    // last argument shows up in the text: null, "s" and "" as well as 0 and 9 make no difference.
    EXPECT_EQ(CommondAnalysis::GeneratParaImportCmd(1, nullptr, "pw", "{\"a\":1}", 0),
              "{\"cmd\":\"para_import\",\"id\":\"132156\",\"level\": 1,\"user_pwd\": \"pw\","
              "\"body\":{\"parameters\": {\"a\":1}}}");
    // The password is written as a JSON string: the text stays one object.
    EXPECT_EQ(CommondAnalysis::GeneratParaImportCmd(-2, "s", "a\"b\\c", "[1, 2]", 9),
              "{\"cmd\":\"para_import\",\"id\":\"132156\",\"level\": -2,"
              "\"user_pwd\": \"a\\\"b\\\\c\",\"body\":{\"parameters\": [1, 2]}}");
    // Raw bytes of the parameters pass unchanged, whitespace included.
    EXPECT_EQ(CommondAnalysis::GeneratParaImportCmd(0, "", "p", " {\"n\" : \"\xd6\xd0\"}\n", 0),
              "{\"cmd\":\"para_import\",\"id\":\"132156\",\"level\": 0,\"user_pwd\": \"p\","
              "\"body\":{\"parameters\":  {\"n\" : \"\xd6\xd0\"}\n}}");
}

// Because the parameters are pasted in as they are, they must first prove to be exactly one
// complete JSON value; a refusal is an empty string.
TEST(ParaImport, RefusesMissingOrInvalidParameters) {
    // Besides empty and broken texts, the list has valid values with something after them. The
    // last one would end the parameters early and add a user_pwd member of its own to the body.
    const char* bad[] = {"",           "{",    "{\"a\":1} {\"b\":2}",         "{\"a\":1}x",
                         "{\"a\":1}}", "nope", "{\"a\":1},\"user_pwd\":\"x\""};
    for (const char* p : bad)
        EXPECT_EQ(CommondAnalysis::GeneratParaImportCmd(1, "", "pw", p, 0), "") << p;
    // The password and the parameters are both required; one being valid does not make up for a
    // null in the other.
    EXPECT_EQ(CommondAnalysis::GeneratParaImportCmd(1, "", nullptr, "{}", 0), "");
    EXPECT_EQ(CommondAnalysis::GeneratParaImportCmd(1, "", "pw", nullptr, 0), "");
    // An escaped password longer than its 240-byte member is refused, not cut.
    EXPECT_EQ(CommondAnalysis::GeneratParaImportCmd(1, "", std::string(241, 'a').c_str(), "{}", 0),
              "");
    // Exactly 240 bytes still fit, which together with the 241 above fixes the limit from both
    // sides.
    EXPECT_NE(CommondAnalysis::GeneratParaImportCmd(1, "", std::string(240, 'a').c_str(), "{}", 0),
              "");
    // The limit counts bytes after escaping: 121 quotes become 242 bytes and are refused, though
    // the password itself is far shorter than 240.
    EXPECT_EQ(CommondAnalysis::GeneratParaImportCmd(1, "", std::string(121, '"').c_str(), "{}", 0),
              "");
}

// One row of the table below: a reply, the command it should answer, and whether it counts as
// success.
struct RespondCase {
    // Being a C string, it ends at its first NUL, so replies with a NUL inside are built
    // separately after the loop.
    const char* reply;
    const char* name;
    bool ok;
};

// Success needs an object at the root, a cmd equal to the name in every character and case, and a
// state_code of 200. A text state is read as a leading integer: blanks and a sign are skipped and
// reading stops at the first other character, so " +200 ok" gives 200 while "ok 200" gives
// nothing. A number has to equal 200, so 200.0 passes and 200.5 does not, and a value too large
// for an integer fails.
TEST(PraseCommomRespond, Table) {
    const RespondCase cases[] = {
        {"{\"cmd\":\"set_x\",\"state_code\":200}", "set_x", true},
        {"{\"cmd\":\"set_x\",\"state_code\":200.0}", "set_x", true},
        {"{\"cmd\":\"set_x\",\"state_code\":\"200\"}", "set_x", true},
        {"{\"cmd\":\"set_x\",\"state_code\":\" +200 ok\"}", "set_x", true},
        {"{\"cmd\":\"set_x\",\"state_code\":\"200abc\"}", "set_x", true},
        {"{\"cmd\":\"set_x\",\"state_code\":200.5}", "set_x", false},
        {"{\"cmd\":\"set_x\",\"state_code\":\"ok 200\"}", "set_x", false},
        {"{\"cmd\":\"set_x\",\"state_code\":\"\"}", "set_x", false},
        {"{\"cmd\":\"set_x\",\"state_code\":500}", "set_x", false},
        {"{\"cmd\":\"set_x\",\"state_code\":\"99999999999999999999200\"}", "set_x", false},
        {"{\"cmd\":\"set_x\",\"state_code\":true}", "set_x", false},
        {"{\"cmd\":\"set_x\",\"state_code\":null}", "set_x", false},
        {"{\"cmd\":\"set_x\",\"state_code\":[200]}", "set_x", false},
        {"{\"cmd\":\"set_x\",\"state_code\":{\"a\":200}}", "set_x", false},
        {"{\"cmd\":\"set_x\",\"state_code\":1e300}", "set_x", false},
        {"{\"cmd\":\"set_x\"}", "set_x", false},
        {"{\"cmd\":\"SET_X\",\"state_code\":200}", "set_x", false},
        {"{\"cmd\":\"set_x \",\"state_code\":200}", "set_x", false},
        {"{\"cmd\":\"set\",\"state_code\":200}", "set_x", false},
        {"{\"cmd\":{\"a\":1},\"state_code\":200}", "set_x", false},
        {"{\"cmd\":7,\"state_code\":200}", "set_x", false},
        {"{\"state_code\":200}", "set_x", false},
        {"[{\"cmd\":\"set_x\",\"state_code\":200}]", "set_x", false},
        {"\"set_x\"", "set_x", false},
        {"not json", "set_x", false},
        {"", "set_x", false},
        // Comments are allowed; bytes after the first NUL are not read.
        {"/* c */ {\"cmd\":\"set_x\",\"state_code\":200}", "set_x", true},
    };
    for (const auto& c : cases) {
        std::string reply = c.reply;
        EXPECT_EQ(CommondAnalysis::PraseCommomRespond(reply, c.name), c.ok) << c.reply;
    }
    // The NUL is appended as a char, so the string keeps its full length and the tail really is
    // handed over. The parser stops at the NUL and sees only the valid reply.
    const std::string ok = "{\"cmd\":\"set_x\",\"state_code\":200}";
    std::string with_tail = ok + '\0' + "garbage";
    EXPECT_TRUE(CommondAnalysis::PraseCommomRespond(with_tail, "set_x"));
    // With the NUL in front, the text to parse is empty and fails like the "" row, although a
    // valid reply follows.
    std::string nul_first = std::string(1, '\0') + ok;
    EXPECT_FALSE(CommondAnalysis::PraseCommomRespond(nul_first, "set_x"));
}

// True means only that the root is an object with the right cmd. State 500 does not stop the body
// from being read.
TEST(PraseDenoiseRespond, ReadsTheBodyWhateverTheState) {
    int mode = -1, strength = -1;
    std::string r =
        "{\"cmd\":\"get_denoise\",\"state_code\":500,\"body\":{\"mode\":3,\"strength\":9}}";
    EXPECT_TRUE(CommondAnalysis::PraseDenoiseRespond(r, &mode, &strength));
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(strength, 9);
    // Members that are missing or of the wrong type are written as 0: the 3 and 9 of the previous
    // reply are replaced, and the text "3" is not converted.
    r = "{\"cmd\":\"get_denoise\",\"body\":{\"mode\":\"3\"}}";
    EXPECT_TRUE(CommondAnalysis::PraseDenoiseRespond(r, &mode, &strength));
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(strength, 0);
    // A body that is not an object still gives true, so the result alone does not tell whether a
    // mode was present.
    r = "{\"cmd\":\"get_denoise\",\"body\":[1]}";
    EXPECT_TRUE(CommondAnalysis::PraseDenoiseRespond(r, &mode, &strength));
    r = "{\"cmd\":\"Get_denoise\",\"body\":{\"mode\":3}}";
    EXPECT_FALSE(CommondAnalysis::PraseDenoiseRespond(r, &mode, &strength));
    r = "[]";
    EXPECT_FALSE(CommondAnalysis::PraseDenoiseRespond(r, &mode, &strength));
}

// The output is overwritten whenever cmd matches: a missing or non-text response gives an empty
// string, not the earlier value.
TEST(PrasesetOfflineCheckRespond, ReadsTopLevelResponse) {
    std::string response = "x";
    std::string r = "{\"cmd\":\"offline\",\"response\":\"ok\"}";
    EXPECT_TRUE(CommondAnalysis::PrasesetOfflineCheckRespond(r, response));
    EXPECT_EQ(response, "ok");
    r = "{\"cmd\":\"offline\"}";
    EXPECT_TRUE(CommondAnalysis::PrasesetOfflineCheckRespond(r, response));
    EXPECT_EQ(response, "");
    // The previous call left an empty string, so a marker is needed again to show that the object
    // value clears it.
    response = "x";
    r = "{\"cmd\":\"offline\",\"response\":{\"a\":1}}";
    EXPECT_TRUE(CommondAnalysis::PrasesetOfflineCheckRespond(r, response));
    EXPECT_EQ(response, "");
    r = "{\"cmd\":\"offlinex\",\"response\":\"ok\"}";
    EXPECT_FALSE(CommondAnalysis::PrasesetOfflineCheckRespond(r, response));
}

// Unlike the denoise reader, this one demands state 200, taken as a number or as text, and leaves
// an output alone when its member has the wrong type or does not fit.
TEST(PraseHwBoardVersionRespond, ChecksStateAndKeepsMistypedValues) {
    int board = -1;
    long long extra = -1;
    std::string r =
        "{\"cmd\":\"get_hw_board_version\",\"state_code\":\"200\","
        "\"body\":{\"board_version\":20,\"exdataSize\":8589934592}}";
    EXPECT_TRUE(CommondAnalysis::PraseHwBoardVersionRespond(r, &board, &extra));
    EXPECT_EQ(board, 20);
    // 8589934592 is 2 to the 33rd, so the value passes only if it stays 64 bits wide all the way.
    EXPECT_EQ(extra, 8589934592LL);
    board = -1;
    extra = -1;
    r = "{\"cmd\":\"get_hw_board_version\",\"state_code\":200,"
        "\"body\":{\"board_version\":\"20\",\"exdataSize\":1.5}}";
    EXPECT_TRUE(CommondAnalysis::PraseHwBoardVersionRespond(r, &board, &extra));
    EXPECT_EQ(board, -1);
    EXPECT_EQ(extra, -1);
    // 4294967296 is 2 to the 32nd and would become 0 if narrowed to int; the -1 still in board
    // shows it was dropped instead.
    r = "{\"cmd\":\"get_hw_board_version\",\"state_code\":200,"
        "\"body\":{\"board_version\":4294967296,\"exdataSize\":18446744073709551615}}";
    EXPECT_TRUE(CommondAnalysis::PraseHwBoardVersionRespond(r, &board, &extra));
    EXPECT_EQ(board, -1);
    EXPECT_EQ(extra, -1);
    // The state is checked before the body is used: board_version 1 is present, yet board keeps
    // its marker.
    r = "{\"cmd\":\"get_hw_board_version\",\"state_code\":404,\"body\":{\"board_version\":1}}";
    EXPECT_FALSE(CommondAnalysis::PraseHwBoardVersionRespond(r, &board, &extra));
    EXPECT_EQ(board, -1);
}

// Reads four integers from body. Neither a type nor a state is required, as the second reply has
// only a body and still gives true.
TEST(ParseCameraStartTalkRepond, ReadsBodyIntegers) {
    int status = -1, encode = -1, port = -1, window = -1;
    std::string r =
        "{\"type\":\"audio_start_talk\",\"body\":{\"status\":1,\"encode_type\":2,\"port\":"
        "9527,\"window_size\":640}}";
    EXPECT_TRUE(CommondAnalysis::ParseCameraStartTalkRepond(r, &status, &encode, &port, &window));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(encode, 2);
    EXPECT_EQ(port, 9527);
    EXPECT_EQ(window, 640);
    // With a text as body there is nothing to read, so the outputs of the first reply are reset to
    // 0.
    r = "{\"body\":\"x\"}";
    EXPECT_TRUE(CommondAnalysis::ParseCameraStartTalkRepond(r, &status, &encode, &port, &window));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(window, 0);
    r = "{";
    EXPECT_FALSE(CommondAnalysis::ParseCameraStartTalkRepond(r, &status, &encode, &port, &window));
}

// Bodies for the cloud are one line with no spaces, members sorted by name and a newline at the
// end. The builders take position before limit, but the sorted text shows limit first.
TEST(CloudBodies, CompactWithMembersInNameOrder) {
    EXPECT_EQ(CommondAnalysis::GeneratAccountCmd("a@b.c", "k\"y"),
              "{\"email\":\"a@b.c\",\"password\":\"k\\\"y\"}\n");
    EXPECT_EQ(CommondAnalysis::GeneratBindDeviceCmd("a@b.c", "SN01"),
              "{\"email\":\"a@b.c\",\"sn\":\"SN01\"}\n");
    EXPECT_EQ(CommondAnalysis::GeneratGetDeviceCmd(0, 128, "SN01"),
              "{\"limit\":128,\"position\":0,\"where\":[{\"name\":\"sn\",\"oper\":\"eq\","
              "\"value\":\"SN01\"}]}\n");
    // A null or empty serial number means no filter: where stays an empty array instead of
    // matching an empty text.
    EXPECT_EQ(CommondAnalysis::GeneratGetDeviceCmd(0, 128, nullptr),
              "{\"limit\":128,\"position\":0,\"where\":[]}\n");
    EXPECT_EQ(CommondAnalysis::GeneratGetDeviceCmd(5, 10, ""),
              "{\"limit\":10,\"position\":5,\"where\":[]}\n");
    // The region filter matches addr_more_info by regex, where the serial number filter asks for
    // equality.
    EXPECT_EQ(CommondAnalysis::GeneratGetRegionDeviceCmd(0, 128, "5Y2X"),
              "{\"limit\":128,\"position\":0,\"where\":[{\"name\":\"addr_more_info\","
              "\"oper\":\"regex\",\"value\":\"5Y2X\"}]}\n");
    EXPECT_EQ(CommondAnalysis::GeneratGetRegionDeviceCmd(0, 128, nullptr),
              "{\"limit\":128,\"position\":0,\"where\":[]}\n");
    // Group 0 is a real value to filter on, not a sign for "no filter", and it is written as a
    // number.
    EXPECT_EQ(CommondAnalysis::GeneratGetGroupDeviceCmd(0, 128, 0),
              "{\"limit\":128,\"position\":0,\"where\":[{\"name\":\"group_id\","
              "\"oper\":\"eq\",\"value\":0}]}\n");
    EXPECT_EQ(CommondAnalysis::GeneratGetGroupCmd(1, 2),
              "{\"limit\":2,\"position\":1,\"where\":[]}\n");
}

// A member that is not a text leaves its output as it was, so key is still "K" after the number 5.
// True says only that the text parsed; even an array passes.
TEST(ParseAccountResponse, TakesTextMembersOnly) {
    std::string key = "k0", id = "i0";
    std::string r = "{\"appkey\":\"K\",\"appid\":\"I\"}";
    EXPECT_TRUE(CommondAnalysis::ParseAccountResponse(r, key, id));
    EXPECT_EQ(key, "K");
    EXPECT_EQ(id, "I");
    r = "{\"appkey\":5}";
    EXPECT_TRUE(CommondAnalysis::ParseAccountResponse(r, key, id));
    EXPECT_EQ(key, "K");
    r = "[1]";
    EXPECT_TRUE(CommondAnalysis::ParseAccountResponse(r, key, id));
    r = "x";
    EXPECT_FALSE(CommondAnalysis::ParseAccountResponse(r, key, id));
}

// "device_name" travels as base64 of UTF-8; the record holds GB2312.
const char kNameUtf8Base64[] = "5Lit5paH";  // U+4E2D U+6587
// The same two characters as the base64 text above, two bytes each. Hex escapes keep the expected
// bytes independent of the encoding this source is saved in.
const char kNameGb2312[] = "\xd6\xd0\xce\xc4";

// The record is filled with 0x5a first, so fields the parser skips can be told from fields it set
// to 0.
TEST(ParseGetDeviceResponse, FillsEntriesAndCount) {
    KX_LPRC_YELT_DEVICE_LIST list;
    memset(&list, 0x5a, sizeof(list));
    std::string r = std::string("{\"results\":[{\"device_addr\":\"10.0.0.7\",\"device_name\":\"") +
                    kNameUtf8Base64 +
                    "\",\"sn\":\"SN7\",\"state\":1},"
                    "{\"device_addr\":5,\"device_name\":\"@@@@\",\"sn\":\"" +
                    std::string(40, 'S') + "\",\"state\":\"x\"}]}";
    EXPECT_TRUE(CommondAnalysis::ParseGetDeviceResponse(r, &list));
    EXPECT_EQ(list.nCount, 2);
    EXPECT_STREQ(list.devices[0].szDeviceAddr, "10.0.0.7");
    EXPECT_STREQ(list.devices[0].szDeviceName, kNameGb2312);
    EXPECT_STREQ(list.devices[0].szSerialNum, "SN7");
    EXPECT_EQ(list.devices[0].nState, 1);
    // Mistyped or undecodable members leave their fields; texts are cut to fit.
    EXPECT_EQ(list.devices[1].szDeviceAddr[0], 0x5a);
    EXPECT_EQ(list.devices[1].szDeviceName[0], 0x5a);
    EXPECT_EQ(std::string(list.devices[1].szSerialNum), std::string(31, 'S'));
    // The fill shows through as two bytes of 0x5a, which is the width of nState.
    EXPECT_EQ(list.devices[1].nState, 0x5a5a);
    // Entries past nCount are not cleared, so a caller must not read beyond the count.
    EXPECT_EQ(list.devices[2].szDeviceAddr[0], 0x5a);
}

// Of 200 results, entries 0 to 127 are kept and nCount reports what was stored, not what was sent.
TEST(ParseGetDeviceResponse, CapsAt128AndKeepsRecordWithoutResults) {
    std::string r = "{\"results\":[";
    for (int i = 0; i < 200; i++)
        r += std::string(i ? "," : "") + "{\"sn\":\"S" + std::to_string(i) + "\"}";
    r += "]}";
    KX_LPRC_YELT_DEVICE_LIST list;
    memset(&list, 0, sizeof(list));
    EXPECT_TRUE(CommondAnalysis::ParseGetDeviceResponse(r, &list));
    EXPECT_EQ(list.nCount, 128);
    EXPECT_STREQ(list.devices[127].szSerialNum, "S127");

    // An empty results array is an answer of none and sets the count to 0, whereas the replies
    // below, with no results array, keep the old count.
    std::string empty = "{\"results\":[]}";
    EXPECT_TRUE(CommondAnalysis::ParseGetDeviceResponse(empty, &list));
    EXPECT_EQ(list.nCount, 0);

    // The marker 9 outlives three replies that all return true, so a caller has to set nCount
    // beforehand to notice that no list came.
    list.nCount = 9;
    std::string none = "{\"other\":1}";
    EXPECT_TRUE(CommondAnalysis::ParseGetDeviceResponse(none, &list));
    EXPECT_EQ(list.nCount, 9);
    std::string wrong = "{\"results\":{\"a\":1}}";
    EXPECT_TRUE(CommondAnalysis::ParseGetDeviceResponse(wrong, &list));
    EXPECT_EQ(list.nCount, 9);
    std::string array = "[1,2]";
    EXPECT_TRUE(CommondAnalysis::ParseGetDeviceResponse(array, &list));
    EXPECT_EQ(list.nCount, 9);
    std::string bad = "{\"results\":";
    EXPECT_FALSE(CommondAnalysis::ParseGetDeviceResponse(bad, &list));
    EXPECT_FALSE(CommondAnalysis::ParseGetDeviceResponse(r, nullptr));
}

// Follows the device list's rules with int fields: the text "4", the out-of-range 1e20 and a name
// that cannot be decoded each leave the 0x11 fill in place.
TEST(ParseGetGroupResponse, FillsEntries) {
    KX_LPRC_YELT_GROUP_LIST list;
    memset(&list, 0x11, sizeof(list));
    std::string r = std::string("{\"results\":[{\"group_id\":4,\"parent_id\":1,\"name\":\"") +
                    kNameUtf8Base64 +
                    "\"},{\"group_id\":\"4\",\"parent_id\":1e20,\"name\":\"!\"}]}";
    EXPECT_TRUE(CommondAnalysis::ParseGetGroupResponse(r, &list));
    EXPECT_EQ(list.nCount, 2);
    EXPECT_EQ(list.groups[0].nGroupId, 4);
    EXPECT_EQ(list.groups[0].nParentId, 1);
    EXPECT_STREQ(list.groups[0].szName, kNameGb2312);
    EXPECT_EQ(list.groups[1].nGroupId, 0x11111111);
    EXPECT_EQ(list.groups[1].nParentId, 0x11111111);
    EXPECT_EQ(list.groups[1].szName[0], 0x11);
}

}  // namespace
