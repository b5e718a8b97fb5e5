/*
 * Checks how the image module turns camera replies into bytes in a caller's buffer, a file or an
 * error code. A test first gives the fake camera its reply, then calls the module through image_.
 * Snapshots and stored images are asked for over the framed connection, while the output size goes
 * out as an HTTP request. For stored images the length argument is the buffer's capacity on entry
 * and the image size on success, and a failed call leaves it as it was.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session/lpr_device/results_fixture.h"

namespace {

class ImageModuleTest : public kxtest::ResultsFixture {
  protected:
    void SetUpImages(const char* address) {
        ASSERT_NO_FATAL_FAILURE(StartCamera(address));
        image_ = session_->GetBaseImageModule();
        ASSERT_NE(image_, nullptr);
    }
    // Counts the requests that reached the camera, which tells a call refused up front from one
    // that failed on its reply.
    size_t Sent(const std::string& cmd) { return camera_->framed().CountFrames(cmd); }
    std::shared_ptr<kxsdk::session::BaseImageModule> image_;
};

// A file that cannot be opened reads as an empty string, so a comparison with expected content
// fails instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(ImageModuleTest, SnapshotBufferRules) {
    ASSERT_NO_FATAL_FAILURE(SetUpImages("127.0.0.134"));
    // The explicit length keeps the zero byte in the middle; without it the string would end after
    // two bytes.
    const std::string jpeg = std::string("\xff\xd8\x00snap\xff\xd9", 9);
    results_->SetSnapshot(jpeg);
    std::vector<char> buffer(64, 'x');
    EXPECT_EQ(image_->GetSnapImage(buffer.data(), 9), 9);
    EXPECT_EQ(std::string(buffer.data(), 9), jpeg);
    // The image size is known only from the reply, so a buffer one byte short still costs a
    // request and gets its own code, -2. A zero size or null buffer is refused before sending,
    // which is why two requests are counted below.
    EXPECT_EQ(image_->GetSnapImage(buffer.data(), 8), -2);
    EXPECT_EQ(image_->GetSnapImage(buffer.data(), 0), -1);
    EXPECT_EQ(image_->GetSnapImage(nullptr, 9), -1);
    EXPECT_EQ(Sent("get_snapshot"), 2u);  // the refused calls sent nothing

    results_->SetSnapshot(jpeg, "png");
    EXPECT_EQ(image_->GetSnapImage(buffer.data(), 64), -1);
    // The status may be the text "200" here, unlike in SetOutputImageSize, which takes only a
    // number.
    results_->SetSnapshot(jpeg, "jpg", "\"200\"");
    EXPECT_EQ(image_->GetSnapImage(buffer.data(), 64), 9);
    results_->SetSnapshot(jpeg, "jpg", "500");
    EXPECT_EQ(image_->GetSnapImage(buffer.data(), 64), -1);
    results_->SetSnapshot(std::string());  // empty "imgdata"
    EXPECT_EQ(image_->GetSnapImage(buffer.data(), 64), -1);
}

TEST_F(ImageModuleTest, SnapshotToFile) {
    ASSERT_NO_FATAL_FAILURE(SetUpImages("127.0.0.135"));
    char dir_template[] = "/tmp/kx_snap_XXXXXX";
    // mkdtemp rewrites the X characters in place, so the template must be a writable array and is
    // copied only afterwards.
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string dir = dir_template;
    const std::string path = dir + "/snap.jpg";

    // No reply: no file.
    EXPECT_EQ(image_->SaveSnapImageToJpeg(path.c_str()), -1);
    EXPECT_NE(access(path.c_str(), F_OK), 0);

    results_->SetSnapshot("JPEGBYTES");
    EXPECT_EQ(image_->SaveSnapImageToJpeg(path.c_str()), 0);
    EXPECT_EQ(ReadFile(path), "JPEGBYTES");
    // The module does not create missing directories; the parent must exist.
    EXPECT_EQ(image_->SaveSnapImageToJpeg((dir + "/missing/snap.jpg").c_str()), -1);
    EXPECT_EQ(image_->SaveSnapImageToJpeg(nullptr), -1);
    // rmdir removes only an empty directory, so the file goes first.
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

TEST_F(ImageModuleTest, ImageByRecordId) {
    ASSERT_NO_FATAL_FAILURE(SetUpImages("127.0.0.136"));
    results_->SetImageById(5, std::string("IM\0GE", 5));
    // The last argument is the size the reply announces, which can differ from the bytes it
    // carries.
    results_->SetImageById(6, std::string(), 0);
    results_->SetImageById(7, "abc", 10);  // announces more than it sends
    char buffer[16] = {0};
    int length = sizeof(buffer);
    // Answered as "get_image", filed under the request's name.
    EXPECT_EQ(image_->LoadImageById(5, buffer, &length), 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(buffer, 5), std::string("IM\0GE", 5));

    // One byte less than the image needs: the call fails and length stays 4, so it does not report
    // the size required.
    length = 4;
    EXPECT_EQ(image_->LoadImageById(5, buffer, &length), -1);
    EXPECT_EQ(length, 4);

    length = sizeof(buffer);
    // An empty image counts as success when loaded by id, but as a failure when loaded by path.
    EXPECT_EQ(image_->LoadImageById(6, buffer, &length), 0);
    EXPECT_EQ(length, 0);

    length = sizeof(buffer);
    // The announced 10 bytes would fit in 16, so the refusal comes from only 3 arriving, not from
    // the capacity.
    EXPECT_EQ(image_->LoadImageById(7, buffer, &length), -1);
    EXPECT_EQ(length, static_cast<int>(sizeof(buffer)));
    EXPECT_EQ(image_->LoadImageById(8, buffer, &length), -1);  // no reply
    EXPECT_EQ(image_->LoadImageById(5, buffer, nullptr), -1);
}

TEST_F(ImageModuleTest, ImageByPath) {
    ASSERT_NO_FATAL_FAILURE(SetUpImages("127.0.0.137"));
    // C4 FE is not valid UTF-8, so a text conversion on the way would alter the path and the
    // comparison with RequestedPaths would fail.
    const std::string path = "/mnt/sd/\xc4\xfe/1.jpg";  // raw bytes travel unchanged
    results_->SetImageByPath(path, "PATHIMG");
    results_->SetImageByPath("/empty", std::string(), 0);
    char buffer[16] = {0};
    int length = sizeof(buffer);
    EXPECT_EQ(image_->LoadImageByPath(path.c_str(), buffer, &length), 0);
    EXPECT_EQ(length, 7);
    EXPECT_EQ(std::string(buffer, 7), "PATHIMG");
    ASSERT_FALSE(results_->RequestedPaths().empty());
    EXPECT_EQ(results_->RequestedPaths()[0], path);

    length = sizeof(buffer);
    EXPECT_EQ(image_->LoadImageByPath("/empty", buffer, &length), -1);  // size 0 fails
    EXPECT_EQ(length, static_cast<int>(sizeof(buffer)));
    length = 6;
    EXPECT_EQ(image_->LoadImageByPath(path.c_str(), buffer, &length), -1);
    EXPECT_EQ(length, 6);
    EXPECT_EQ(image_->LoadImageByPath(nullptr, buffer, &length), -1);
}

TEST_F(ImageModuleTest, OutputSizeRules) {
    ASSERT_NO_FATAL_FAILURE(SetUpImages("127.0.0.138"));
    std::vector<std::string> bodies;
    std::string state = "200";
    // The handler holds bodies and state by reference, so assigning state below changes the next
    // reply without installing a new handler.
    camera_->http().SetHandler("/avsjson.php", [&](const kxtest::HttpRequestRecord& r) {
        bodies.push_back(r.target + " " + r.body);
        kxtest::HttpReply reply;
        reply.body = "{\"state\":" + state + "}";
        return reply;
    });
    // The first number is sent as snap_image_quality, the second as snap_resolution. Since 100
    // passes with 10 further down, 100 with 4 is refused for its second value. The empty list
    // afterwards shows that bad pairs are stopped before any request.
    for (auto bad : {std::make_pair(55, 2), std::make_pair(5, 2), std::make_pair(110, 2),
                     std::make_pair(100, 4), std::make_pair(0, 2)})
        EXPECT_EQ(image_->SetOutputImageSize(bad.first, bad.second), -1) << bad.first;
    EXPECT_TRUE(bodies.empty());

    EXPECT_EQ(image_->SetOutputImageSize(100, 10), 0);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0],
              "/avsjson.php?channel=0 "
              "{\"type\":\"AVS_SET_ALG_RESULT_PARAM\",\"body\":{\"snap_resolution\":10,\"snap_"
              "image_quality\":100}}");
    state = "\"200\"";  // a text is not accepted
    EXPECT_EQ(image_->SetOutputImageSize(10, 2), -1);
    state = "500";
    EXPECT_EQ(image_->SetOutputImageSize(10, 2), -1);
    // This is 2^64 - 1, while a signed 64-bit number ends at 2^63 - 1. The call must return -1
    // rather than let a range error escape to the caller.
    state = "18446744073709551615";  // past the signed range: refused, not thrown
    EXPECT_EQ(image_->SetOutputImageSize(10, 2), -1);
}

}  // namespace
