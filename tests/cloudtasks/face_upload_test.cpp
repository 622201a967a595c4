// The face-picture upload against the real context: the business token from the
// cloud stand-in, then the multipart POST to the host the token reply names,
// both on 127.0.0.1 over TLS.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_service_rig.h"
#include "cloudtasks/face_picture_upload_task.h"

namespace cloudtasks_test {
namespace face_upload_test {

// The loopback server plays both the token service and the upload host: its getBizToken reply
// points back at its own port, and the other requests it gets are stored as uploads. The tests
// write a picture file, start an upload, wait for the result message and then inspect the stored
// requests. They cover the exact bytes sent, a refusal, the retry limit and the inputs that must
// stop before anything is posted.
constexpr char kDev[] = "HV0A1B2C3D4E5F6071829304";

std::string HeaderOf(const std::string& request, const std::string& name) {
  // Cutting at the first blank line keeps the search out of the multipart body, whose parts have
  // Content-Type and Content-Length lines of their own.
  const std::string head = request.substr(0, request.find("\r\n\r\n"));
  const size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  // The 4 skips the line break before the name and the colon and space after it. For the last
  // header no further line break is found, and the value runs to the end of the head.
  const size_t from = at + name.size() + 4;
  return head.substr(from, head.find("\r\n", from) - from);
}

class cloud_face_upload : public CloudServiceRig {
 protected:
  // The cloud: the media token names upload_url (with {port} replaced), every
  // upload gets upload_reply; the uploads are kept.
  void StartUploadCloud(const std::string& upload_url, const std::string& upload_reply) {
    // The port is filled in when the token is requested, not when the handler is set, because the
    // server's port has to be known by then.
    cloud_.SetHandler([this, upload_url, upload_reply](const std::string& request) {
      if (MethodOf(request) == "getBizToken") {
        std::string url = upload_url;
        const size_t mark = url.find("{port}");
        if (mark != std::string::npos) url.replace(mark, 6, std::to_string(cloud_.port()));
        return CsOk(R"("bizToken":"media-tok","expireIn":3600,"url":")" + url + R"(")");
      }
      std::lock_guard<std::mutex> lock(uploads_lock_);
      uploads_.push_back(request);
      return ClosingReply(upload_reply);
    });
    StartContext({}, kCsSettings);
    ctx_.SetServiceToken("account-token");
  }
  std::string Picture(const std::string& bytes) {
    const std::string path = data_.path() + "/face.jpg";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned. Binary mode keeps line-break bytes as they are.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::vector<std::string> Uploads() {
    std::lock_guard<std::mutex> lock(uploads_lock_);
    return uploads_;
  }

 private:
  std::mutex uploads_lock_;
  std::vector<std::string> uploads_;
};

TEST_F(cloud_face_upload, TheMultipartRunsGoOutByteForByte) {
  // The text around the JSON object is deliberate: the visitor id must still be found between
  // "junk" and "tail".
  StartUploadCloud("https://127.0.0.1:{port}", R"(junk{"error_code":0,"result":{"visitorId":"vis-9"}}tail)");
  // The explicit length carries the string past its NUL byte, where a plain C string would end
  // after four bytes. It has to agree with the picture's Content-Length of 13 in the expected
  // body. The line breaks and dashes inside resemble a part boundary and must pass through
  // unchanged.
  const std::string jpeg("\xFF\xD8\xFF\xE0\0\r\n--x\r\n\xFF\xD9", 13);
  const std::string path = Picture(jpeg);
  struct Case {
    int32_t watch, type, has_type;
    // With has_type set, the JSON gains comparisonType as a text and isWatch is false even though
    // watch is 1. Without it, isWatch follows watch and no comparisonType is sent.
    std::string json;
  } cases[] = {
      {1, 0, 0,
       "\r\n{\"deviceId\":\"" + std::string(kDev) + "\",\"channelId\":0,\"isWatch\":true,\"mediaIdList\":[\"0\"]}\r\n"},
      {0, 0, 0,
       "\r\n{\"deviceId\":\"" + std::string(kDev) +
           "\",\"channelId\":0,\"isWatch\":false,\"mediaIdList\":[\"0\"]}\r\n"},
      {1, 1, 1,
       "\r\n{\"deviceId\":\"" + std::string(kDev) +
           "\",\"channelId\":0,\"isWatch\":false,\"comparisonType\":\"1\",\"mediaIdList\":[\"0\"]}\r\n"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    int32_t id = 0;
    // Channel -2 goes out as channelId 0 in all three cases.
    ASSERT_EQ(ctx_.UploadPicByUser(&id, path.c_str(), kDev, -2, c.watch, c.type, c.has_type), 0);
    const HVMESSAGE m = Result(id);
    EXPECT_EQ(m.code, 0);
    EXPECT_STREQ(m.payload, "vis-9");
    ASSERT_EQ(Uploads().size(), i + 1);
    const std::string request = Uploads().back();
    EXPECT_EQ(request.substr(0, request.find("\r\n")),
              "POST /hcss/face/v1/uploadFacePicByUser?bizToken=media-tok HTTP/1.1");
    EXPECT_EQ(HeaderOf(request, "Content-Type"), "multipart/mixed;boundary=--upload-pic-by-user-boundary--");
    EXPECT_EQ(HeaderOf(request, "Accept"), "multipart/mixed");
    // The boundary itself begins and ends with two dashes, so a delimiter line starts with four
    // and the closing one also ends with four. The JSON part's length includes the line breaks
    // before and after the object, while the picture part's length counts only the picture bytes.
    const std::string expected =
        "\r\n----upload-pic-by-user-boundary--\r\n"
        "Content-Disposition: form-data; filename=\"json\"; name=\"json\"\r\n"
        "Content-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(c.json.size()) + "\r\n" + c.json +
        "\r\n----upload-pic-by-user-boundary--\r\n"
        "Content-Disposition: form-data; filename=\"0\"; name=\"0\" \r\n"
        "Content-Type: image/jpeg\r\n"
        "Content-Length: 13\r\n"
        "X-Media-Id: 0\r\n\r\n" +
        jpeg + "\r\n\r\n----upload-pic-by-user-boundary----\r\n";
    EXPECT_EQ(BodyOf(request), expected);
    EXPECT_EQ(HeaderOf(request, "Content-Length"), std::to_string(expected.size()));
  }
}

TEST_F(cloud_face_upload, ARefusalIsTheServersCode) {
  StartUploadCloud("https://127.0.0.1:{port}", R"({"error_code":-20830,"result":{"visitorId":"no"}})");
  int32_t id = 0;
  ASSERT_EQ(ctx_.UploadPicByUser(&id, Picture("jpeg").c_str(), kDev, 0, 1, 0, 0), 0);
  const HVMESSAGE m = Result(id);
  // The message code is the general -10 and the server's own code travels in extra. The visitor id
  // in the refused reply is dropped, and the single upload shows that a refusal is not retried.
  EXPECT_EQ(m.code, -10);
  EXPECT_EQ(m.extra, -20830);
  EXPECT_STREQ(m.payload, "");
  EXPECT_EQ(Uploads().size(), 1u);
}

TEST_F(cloud_face_upload, RepliesWithoutACodeAreRetriedFiveTimesInAll) {
  // The reply has a visitor id but no error_code, so it counts as a failed attempt and not as a
  // success.
  StartUploadCloud("https://127.0.0.1:{port}", R"({"result":{"visitorId":"v"}})");
  int32_t id = 0;
  ASSERT_EQ(ctx_.UploadPicByUser(&id, Picture("jpeg").c_str(), kDev, 0, 1, 0, 0), 0);
  const HVMESSAGE m = Result(id);
  EXPECT_EQ(m.code, -1);
  EXPECT_EQ(TextOf(m), Text(538));
  EXPECT_EQ(Uploads().size(), 5u);
}

TEST_F(cloud_face_upload, NothingIsUploadedForAPlainHostATooLargeOrMissingPicture) {
  struct Case {
    const char* what;
    std::string url;
    std::string picture;  // "" : no file
  } cases[] = {
      {"http host", "http://127.0.0.1:{port}", "jpeg"},
      {"picture over 1 MiB", "https://127.0.0.1:{port}", std::string(1048577, 'j')},
      {"picture that fills the body with its wrapping", "https://127.0.0.1:{port}", std::string(1048576 - 100, 'j')},
      {"missing picture", "https://127.0.0.1:{port}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate context, folder and cloud for each case keep one case's token reply and upload
    // count from reaching the next.
    IPCAppContext ctx;
    testsupport::TempDir data;
    standin::LoopbackServer cloud;
    std::atomic<int> uploads{0};
    const std::string url = c.url;
    cloud.SetHandler([&](const std::string& request) {
      if (MethodOf(request) == "getBizToken") {
        std::string u = url;
        u.replace(u.find("{port}"), 6, std::to_string(cloud.port()));
        return CsOk(R"("bizToken":"media-tok","expireIn":3600,"url":")" + u + R"(")");
      }
      ++uploads;
      return ClosingReply(R"({"error_code":0,"result":{"visitorId":"v"}})");
    });
    StartOwnContext(&ctx, &data, &cloud, {}, kCsSettings);
    ctx.SetServiceToken("account-token");
    const std::string path = data.path() + "/face.jpg";
    if (!c.picture.empty()) std::ofstream(path, std::ios::binary) << c.picture;
    int32_t id = 0;
    ASSERT_EQ(ctx.UploadUserDefPicByMultiPart(&id, path.c_str(), kDev, 0, 1, 0, 0), 0);
    HVMESSAGE m{};
    // The preset -999 tells a wait that delivered nothing from a task that really reported -1.
    m.code = -999;
    IPCUtils::WaitForResult(static_cast<uint32_t>(id), 30000, &m, ctx.GetAppOutQueue(0));
    EXPECT_EQ(m.code, -1);
    EXPECT_EQ(uploads.load(), 0);
    // The context is declared first and so destroyed last; stopping it here ends its work while
    // the server and the folder still exist.
    ctx.StopApp(nullptr, 1);
    cloud.Stop();
  }
}

}  // namespace face_upload_test
}  // namespace cloudtasks_test
