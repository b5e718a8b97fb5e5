/*
 * Checks the JSON texts that CommondAnalysis builds for a camera's white list and plate records,
 * and how it reads the replies. The first group of tests compares built commands byte for byte or
 * parses them back, and covers the input for which nothing is built. The second group feeds
 * hand-written replies to the parsers and checks both the result and the output argument, which is
 * preset to a marker where a refused or incomplete reply must leave it alone. Plate and comment
 * texts are GB2312 on the caller's side and UTF-8 in the JSON, so the tests use both forms.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/json_util.h"
#include "crypto/base64.h"
#include "protocol/commond_analysis.h"

namespace {

// "浙A" in GB2312 and in UTF-8.
const char kGbPlate[] =
    "\xD5\xE3"
    "A12345";
// The literals are split after the last hex escape because such an escape swallows every hex digit
// that follows: joined up, the A12345 of the plate would become part of the escape.
const char kUtfPlate[] =
    "\xE6\xB5\x99"
    "A12345";

// Starts from all zero bytes, so each flag is off and each time is zero until a test sets it.
// Copying at most one byte less than the field keeps a terminating zero even for a plate that is
// too long.
KX_LPR_WLIST_VEHICLE Vehicle(const char* plate) {
    KX_LPR_WLIST_VEHICLE v;
    std::memset(&v, 0, sizeof(v));
    std::strncpy(v.PlateID, plate, sizeof(v.PlateID) - 1);
    return v;
}

// A refused vehicle is reported here but does not stop the test; the caller then gets an empty
// text, which fails its own comparison or parse.
std::string UpdateText(const KX_LPR_WLIST_VEHICLE& v) {
    const KX_LPR_WLIST_VEHICLE* one[1] = {&v};
    std::string out;
    EXPECT_TRUE(CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(one, 1, out));
    return out;
}

// Encodes by length, not up to a zero byte, so binary records pass through whole.
std::string B64(const std::string& bytes) {
    char* t = kx_encrypt::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    std::string out(t);
    // The encoder's buffer belongs to the caller; it is released after its text has been copied
    // into out.
    free(t);
    return out;
}

}  // namespace

// Pins the indented form to the byte: three spaces per level, a space on both sides of each colon,
// a newline at the end. Keys come out in alphabetical order, not in argument order: a query with
// start 100 and count 50 shows select_count before start_pos.
TEST(WhiteListTexts, StyledCommandsExactly) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {CommondAnalysis::GeneratDeleteWhiteListCmd("A1"),
         "{\n   \"cmd\" : \"white_list_operator\",\n   \"id\" : \"132156\",\n"
         "   \"operator_type\" : \"delete\",\n   \"plate\" : \"A1\"\n}\n"},
        {CommondAnalysis::GeneratClearWhiteListCmd(),
         "{\n   \"cmd\" : \"white_list_operator\",\n   \"id\" : \"132156\",\n"
         "   \"operator_type\" : \"delete\",\n   \"plates\" : []\n}\n"},
        {CommondAnalysis::GeneratQueryWhiteListCmd("", 100, 50),
         "{\n   \"cmd\" : \"white_list_operator\",\n   \"id\" : \"132156\",\n"
         "   \"operator_type\" : \"select_fuzzy\",\n   \"plate\" : \"\",\n"
         "   \"select_count\" : 50,\n   \"start_pos\" : 100\n}\n"},
        {CommondAnalysis::GeteratQueryWhiteListCountCmd(),
         "{\n   \"cmd\" : \"white_list_operator\",\n   \"id\" : \"132156\",\n"
         "   \"operator_type\" : \"select_count\"\n}\n"},
        {CommondAnalysis::GeneratQueryPlateByIdCmd(77),
         "{\n   \"cmd\" : \"ivs_result_operator\",\n   \"id\" : \"132156\",\n"
         "   \"operator_type\" : \"select_by_id\",\n   \"plate_id \" : 77\n}\n"},
        {CommondAnalysis::GeneratQueryPlateByTimeCmd("A1", "2024-01-01 00:00:00",
                                                     "2024-01-02 00:00:00", 5, 10),
         "{\n   \"cmd\" : \"ivs_result_operator\",\n   \"end_time\" : \"2024-01-02 00:00:00\",\n"
         "   \"id\" : \"132156\",\n   \"operator_type\" : \"select_by_plate_time\",\n"
         "   \"plate\" : \"A1\",\n   \"select_count\" : 10,\n   \"start_pos\" : 5,\n"
         "   \"start_time\" : \"2024-01-01 00:00:00\"\n}\n"},
        {CommondAnalysis::GeneratQueryPlateCountByTimeCmd("", "a", "b"),
         "{\n   \"cmd\" : \"ivs_result_operator\",\n   \"end_time\" : \"b\",\n"
         "   \"id\" : \"132156\",\n   \"operator_type\" : \"select_count_by_pt\",\n"
         "   \"plate\" : \"\",\n   \"start_time\" : \"a\"\n}\n"},
        {CommondAnalysis::GeneratQueryPlateBySqlCmd("select * from ivs_result where id = 5 "),
         "{\n   \"cmd\" : \"ivs_result_operator\",\n   \"id\" : \"132156\",\n"
         "   \"operator_type\" : \"select_by_sql\",\n"
         "   \"sql_cmd\" : \"select * from ivs_result where id = 5 \"\n}\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// Unlike the other commands, this one is written on a single line without spaces. Numbers in times
// are padded to two digits, so 2024, 3, 4, 5, 6, 7 gives 2024-03-04 05:06:07.
TEST(WhiteListTexts, UpdateOrAddEntryIsCompactWithEveryKey) {
    KX_LPR_WLIST_VEHICLE v = Vehicle("A1");
    // The field is unsigned and goes out as such: the text holds 4294967295, not -1.
    v.enable = 0xFFFFFFFFu;  // a caller's -1
    v.needAlarm = 1;
    v.timeEnableFlag = 1;
    v.timeEnable = KX_TM{2024, 3, 4, 5, 6, 7};
    v.timeOverdueFlag = 0;
    v.timeOverdue = KX_TM{2030, 1, 1, 0, 0, 0};  // not sent: its flag is 0
    v.usingTimeSeg = 1;
    v.timeSeg.items[0].start = KX_TM_DAY{8, 0, 0, 0};
    v.timeSeg.items[0].end = KX_TM_DAY{18, 30, 5, 0};
    v.timeSeg.items[1].start = KX_TM_DAY{1, 1, 1, 0};  // only the first entry goes out
    // Quotes in a comment must be escaped, or they would end the JSON string early.
    std::strcpy(v.VehicleComment, "note \"q\"");
    EXPECT_EQ(UpdateText(v),
              "{\"cmd\":\"white_list_operator\",\"dldb_rec\":[{\"context\":\"note \\\"q\\\"\","
              "\"enable\":4294967295,\"enable_time\":\"2024-03-04 05:06:07\",\"need_alarm\":1,"
              "\"overdue_time\":\"\",\"plate\":\"A1\",\"seg_time_end\":\"18:30:05\","
              "\"seg_time_start\":\"08:00:00\"}],\"id\":\"132156\",\"operator_type\":"
              "\"update_or_add\"}\n");

    // The times are filled in but the flags are still zero from Vehicle, so the flags alone decide
    // whether a time is sent.
    KX_LPR_WLIST_VEHICLE off = Vehicle("B2");
    off.timeEnable = KX_TM{2024, 3, 4, 5, 6, 7};
    off.timeSeg.items[0].end = KX_TM_DAY{18, 0, 0, 0};
    Json::Value root;
    ASSERT_TRUE(common::JsonParse(UpdateText(off), root));
    const Json::Value& e = root["dldb_rec"][0];
    EXPECT_EQ(e["enable_time"].asString(), "");
    EXPECT_EQ(e["seg_time_start"].asString(), "");
    EXPECT_EQ(e["seg_time_end"].asString(), "");
    // A missing key would also read as an empty text above, so the size shows that the keys are
    // still there: eight, the same number as in the full entry.
    EXPECT_EQ(e.size(), 8u);
}

// Conversion applies to the plate in update, delete and query commands and to the comment as well.
// Four GB2312 bytes of comment become six in UTF-8.
TEST(WhiteListTexts, CallerTextsGoOutAsUtf8AndBadTextsRefuse) {
    KX_LPR_WLIST_VEHICLE v = Vehicle(kGbPlate);
    std::strcpy(v.VehicleComment, "\xC4\xFA\xBA\xC3");  // "您好"
    Json::Value root;
    ASSERT_TRUE(common::JsonParse(UpdateText(v), root));
    EXPECT_EQ(root["dldb_rec"][0]["plate"].asString(), kUtfPlate);
    EXPECT_EQ(root["dldb_rec"][0]["context"].asString(), "\xE6\x82\xA8\xE5\xA5\xBD");
    ASSERT_TRUE(common::JsonParse(CommondAnalysis::GeneratDeleteWhiteListCmd(kGbPlate), root));
    EXPECT_EQ(root["plate"].asString(), kUtfPlate);
    ASSERT_TRUE(common::JsonParse(
        CommondAnalysis::GeneratQueryPlateByTimeCmd(kGbPlate, "a", "b", 0, 1), root));
    EXPECT_EQ(root["plate"].asString(), kUtfPlate);

    // 0xFF is no GB2312 byte: nothing is sent rather than bytes the camera misreads.
    const char bad[] = "\xFF\xFF";
    // Functions that return the text signal a refusal with an empty string; the update function
    // returns false instead.
    EXPECT_EQ(CommondAnalysis::GeneratDeleteWhiteListCmd(bad), "");
    EXPECT_EQ(CommondAnalysis::GeneratQueryWhiteListCmd(bad, 0, 1), "");
    EXPECT_EQ(CommondAnalysis::GeneratQueryPlateCountByTimeCmd(bad, "a", "b"), "");
    KX_LPR_WLIST_VEHICLE b = Vehicle(bad);
    const KX_LPR_WLIST_VEHICLE* one[1] = {&b};
    // The marker shows that a refusal writes nothing to the output, not even a partial command or
    // an empty string.
    std::string out = "untouched";
    EXPECT_FALSE(CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(one, 1, out));
    EXPECT_EQ(out, "untouched");
}

TEST(WhiteListTexts, UpdateOrAddRefusesWithoutVehicles) {
    KX_LPR_WLIST_VEHICLE v = Vehicle("A1");
    // One array serves two refusals: with count 0 the valid first vehicle is not enough, and with
    // count 2 a single null entry rejects the whole list instead of being skipped.
    const KX_LPR_WLIST_VEHICLE* with_null[2] = {&v, nullptr};
    std::string out = "x";
    EXPECT_FALSE(CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(with_null, 0, out));
    EXPECT_FALSE(CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(with_null, 2, out));
    EXPECT_FALSE(CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(nullptr, 1, out));
    EXPECT_EQ(out, "x");
    // The same vehicle three times gives three entries; duplicates are not merged.
    const KX_LPR_WLIST_VEHICLE* three[3] = {&v, &v, &v};
    ASSERT_TRUE(CommondAnalysis::GeneratUpdateOrAddWhiteListCmd(three, 3, out));
    Json::Value root;
    ASSERT_TRUE(common::JsonParse(out, root));
    EXPECT_EQ(root["dldb_rec"].size(), 3u);
}

// Success depends on the command name and a numeric state code of 200, not on the count itself. A
// reply that passes but has no count, or has it as a text, returns true and leaves the caller's
// value alone.
TEST(WhiteListReplies, Counts) {
    struct Case {
        const char* reply;
        bool ok;
        // -7 stands for a count that was not written, which 0 could not show.
        int count;
    } cases[] = {
        {"{\"cmd\":\"white_list_operator\",\"state_code\":200,\"total_count\":12}", true, 12},
        {"{\"cmd\":\"white_list_operator\",\"state_code\":200}", true, -7},
        {"{\"cmd\":\"white_list_operator\",\"state_code\":200,\"total_count\":\"12\"}", true, -7},
        {"{\"cmd\":\"white_list_operator\",\"state_code\":\"200\",\"total_count\":12}", false, -7},
        {"{\"cmd\":\"white_list_operator\",\"state_code\":500,\"total_count\":12}", false, -7},
        {"{\"cmd\":\"white_list_operatorX\",\"state_code\":200,\"total_count\":12}", false, -7},
        {"{\"cmd\":7,\"state_code\":200,\"total_count\":12}", false, -7},
        {"[1,2]", false, -7},
        {"not json", false, -7},
    };
    for (const Case& c : cases) {
        std::string reply = c.reply;
        int count = -7;
        EXPECT_EQ(CommondAnalysis::ParseWhiteListCountRespond(reply, "white_list_operator", count),
                  c.ok)
            << c.reply;
        EXPECT_EQ(count, c.count) << c.reply;
        // Runs the same table through the plate counterpart by swapping the command name. Both
        // names have 19 characters, and a trailing X survives the swap, so that case still carries
        // a wrong name. Replies without the name go in unchanged.
        std::string plate_reply = reply;
        const size_t at = plate_reply.find("white_list_operator");
        if (at != std::string::npos)
            plate_reply.replace(at, 19, "ivs_result_operator");
        // The first parser may have stored 12, which would hide a second parser that writes
        // nothing.
        count = -7;
        EXPECT_EQ(
            CommondAnalysis::ParsePlateCountRespond(plate_reply, "ivs_result_operator", count),
            c.ok)
            << plate_reply;
        EXPECT_EQ(count, c.count) << plate_reply;
    }
}

// Follows the same rule as the counts: true means the reply was accepted, not that an id was
// found. 1e20 is a number but does not fit an int, so it counts as absent and -3 stays.
TEST(WhiteListReplies, MaxRecordId) {
    struct Case {
        const char* reply;
        bool ok;
        int max_id;
    } cases[] = {
        {"{\"cmd\":\"get_max_rec_id\",\"state_code\":200,\"max_id\":345}", true, 345},
        {"{\"cmd\":\"get_max_rec_id\",\"state_code\":200}", true, -3},
        {"{\"cmd\":\"get_max_rec_id\",\"state_code\":200,\"max_id\":1e20}", true, -3},
        {"{\"cmd\":\"get_max_rec_id\",\"state_code\":404,\"max_id\":5}", false, -3},
        {"{\"cmd\":\"get_max_rec_idx\",\"state_code\":200,\"max_id\":5}", false, -3},
        {"{\"cmd\":[],\"state_code\":200,\"max_id\":5}", false, -3},
    };
    for (const Case& c : cases) {
        std::string reply = c.reply;
        int max_id = -3;
        EXPECT_EQ(CommondAnalysis::ParseGetMaxPlateIDRespond(reply, max_id), c.ok) << c.reply;
        EXPECT_EQ(max_id, c.max_id) << c.reply;
    }
}

TEST(WhiteListReplies, FuzzyRowsFillTheRecord) {
    // The first piece is made a std::string because + cannot join two plain literals.
    const std::string reply =
        std::string(
            "{\"cmd\":\"white_list_operator\",\"operator_type\":\"select_fuzzy\","
            "\"state_code\":200,\"dldb_rec\":[") +
        "{\"plate\":\"" + kUtfPlate +
        "\",\"enable\":1,\"need_alarm\":1,\"enable_time\":\"2024-3-4 5:6:7\","
        "\"overdue_time\":\"2030-12-31\",\"seg_time_start\":\"8:0:0\",\"seg_time_end\":\"0:30:0\","
        "\"context\":\"\xE6\x82\xA8\xE5\xA5\xBD\"},"
        "{\"plate\":\"B2\",\"seg_time_start\":\"08:00:00\",\"seg_time_end\":\"00:00:00\","
        "\"enable\":\"1\",\"context\":5},"
        "{\"plate\":\"\xFF\xFE\",\"context\":\"0123456789012345678901234567890123456789012345678901"
        "2345678901234567890\",\"enable\":-1},"
        "7]}";
    std::vector<KX_LPR_WLIST_VEHICLE> rows;
    ASSERT_TRUE(CommondAnalysis::ParseWhiteListVehicles(reply, rows));
    // Broken rows are kept, so the result has one record per array element and positions match the
    // reply. The check is fatal since the code below indexes up to rows[3].
    ASSERT_EQ(rows.size(), 4u);

    const KX_LPR_WLIST_VEHICLE& a = rows[0];
    EXPECT_STREQ(a.PlateID, kGbPlate);
    EXPECT_EQ(a.enable, 1u);
    EXPECT_EQ(a.needAlarm, 1u);
    // The reply carries no such flag; it is derived from a time text that could be read. Parts
    // without leading zeros, as in 2024-3-4 5:6:7, are accepted.
    EXPECT_EQ(a.timeEnableFlag, 1);
    EXPECT_EQ(a.timeEnable.year, 2024);
    EXPECT_EQ(a.timeEnable.second, 7);
    EXPECT_EQ(a.timeOverdueFlag, 1);
    EXPECT_EQ(a.timeOverdue.day, 31);
    EXPECT_EQ(a.timeOverdue.hour, 0);  // the text lacks it
    // An end time that is not all zero switches the segment on at each level: the record, the
    // segment list, its first entry and that entry's weekdays. Here 0:30:0 is enough, although its
    // hour is 0.
    EXPECT_EQ(a.usingTimeSeg, 1);
    EXPECT_EQ(a.timeSeg.enable, 1);
    EXPECT_EQ(a.timeSeg.items[0].enable, 1);
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(a.timeSeg.items[0].weekdays[d], 1) << d;
    EXPECT_EQ(a.timeSeg.items[0].start.hour, 8);
    EXPECT_EQ(a.timeSeg.items[0].end.minute, 30);
    EXPECT_EQ(a.timeSeg.items[1].enable, 0);
    // Texts are turned back to GB2312, the reverse of what the commands do.
    EXPECT_STREQ(a.VehicleComment, "\xC4\xFA\xBA\xC3");
    EXPECT_EQ(a.CustomerID, 0);
    EXPECT_EQ(a.keyIndex, 0u);

    // An all-zero end keeps the times but enables nothing.
    const KX_LPR_WLIST_VEHICLE& b = rows[1];
    EXPECT_EQ(b.timeSeg.items[0].start.hour, 8);
    EXPECT_EQ(b.usingTimeSeg, 0);
    EXPECT_EQ(b.timeSeg.enable, 0);
    EXPECT_EQ(b.timeSeg.items[0].enable, 0);
    EXPECT_EQ(b.timeSeg.items[0].weekdays[0], 0);
    EXPECT_EQ(b.enable, 0u);  // a text is not a number
    EXPECT_STREQ(b.VehicleComment, "");

    // A text that does not convert stays empty; a long one is cut to its field.
    const KX_LPR_WLIST_VEHICLE& c = rows[2];
    EXPECT_STREQ(c.PlateID, "");
    // The reply's text has 71 characters; 63 are kept and the result is still terminated.
    EXPECT_EQ(std::strlen(c.VehicleComment), 63u);
    EXPECT_EQ(c.enable, 0xFFFFFFFFu);

    // A row that is no object is an empty record.
    EXPECT_STREQ(rows[3].PlateID, "");
}

// Besides the command and state code, the operator type must match here, and as a text. JSON that
// is no object and an empty reply are refused too, and rows stays empty.
TEST(WhiteListReplies, FuzzyReplyChecks) {
    const char* refused[] = {
        "{\"cmd\":\"white_list_operator\",\"operator_type\":\"select_count\",\"state_code\":200}",
        "{\"cmd\":\"white_list_operator\",\"operator_type\":\"select_fuzzy\",\"state_code\":"
        "\"200\"}",
        "{\"cmd\":\"white_list_operator\",\"operator_type\":7,\"state_code\":200}",
        "{\"cmd\":\"other\",\"operator_type\":\"select_fuzzy\",\"state_code\":200}",
        "\"text\"",
        "",
    };
    for (const char* r : refused) {
        std::vector<KX_LPR_WLIST_VEHICLE> rows;
        EXPECT_FALSE(CommondAnalysis::ParseWhiteListVehicles(r, rows)) << r;
        EXPECT_TRUE(rows.empty());
    }
    std::vector<KX_LPR_WLIST_VEHICLE> rows;
    // An accepted reply whose dldb_rec is an object rather than an array counts as having no rows,
    // not as an error.
    EXPECT_TRUE(CommondAnalysis::ParseWhiteListVehicles(
        "{\"cmd\":\"white_list_operator\",\"operator_type\":\"select_fuzzy\",\"state_code\":200,"
        "\"dldb_rec\":{}}",
        rows));
    EXPECT_TRUE(rows.empty());
}

// Eight elements go in and three records come out: those whose data is not base64, is empty, is no
// text or is absent are dropped without failing the reply.
TEST(WhiteListReplies, RecordRows) {
    // The bytes run from 1 to 168 and so contain no zero, which lets the padding of the short
    // record be told from its data.
    std::string full(168, '\0');
    for (size_t i = 0; i < full.size(); ++i)
        full[i] = static_cast<char>(i + 1);
    const std::string longer = full + "tail";
    const std::string shorter = full.substr(0, 100);
    const std::string reply =
        "{\"cmd\":\"ivs_result_operator\",\"operator_type\":\"select_by_sql\","
        "\"ivs_result\":[{\"ivs_data\":\"" +
        B64(full) + "\"},{\"ivs_data\":\"" + B64(longer) + "\"},{\"ivs_data\":\"" + B64(shorter) +
        "\"},{\"ivs_data\":\"not*base64\"},{\"ivs_data\":\"\"},"
        "{\"ivs_data\":5},{\"other\":1},3]}";
    std::string form;
    std::vector<std::string> records;
    ASSERT_TRUE(CommondAnalysis::ParsePlateQueryRecords(reply, form, records));
    EXPECT_EQ(form, "select_by_sql");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], full);
    EXPECT_EQ(records[1], full);  // cut to 168
    // 100 bytes of data are followed by 68 zero bytes, so each returned record has the same
    // length.
    EXPECT_EQ(records[2].size(), 168u);
    EXPECT_EQ(records[2].substr(0, 100), shorter);
    EXPECT_EQ(records[2].substr(100), std::string(68, '\0'));

    // Emptied by hand so that the check below shows the call added nothing. The reply has neither
    // a state code nor an operator type: it is still accepted, and form is overwritten with an
    // empty text.
    records.clear();
    form = "x";
    EXPECT_TRUE(CommondAnalysis::ParsePlateQueryRecords("{\"cmd\":\"ivs_result_operator\"}", form,
                                                        records));
    EXPECT_EQ(form, "");
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(CommondAnalysis::ParsePlateQueryRecords(
        "{\"cmd\":\"ivs_result_operatorX\",\"ivs_result\":[]}", form, records));
    EXPECT_FALSE(CommondAnalysis::ParsePlateQueryRecords("{", form, records));
}
