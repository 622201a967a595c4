/*
 * Runs the installer download task against a loopback HTTPS server and checks the messages it
 * posts, the files it leaves and its log lines. The fixture posts a task to the context's
 * executor, then drains the app out queue by the task's id until a message other than progress
 * arrives. A server must be started before a URL is built, because the URL carries its port. The
 * tests cover progress, digests, refused names and folders, cancelling, stalls and failing writes,
 * mostly checking that a failure leaves neither a temporary file nor a damaged target.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/ipc_app_context.h"
#include "tasks/message_texts.h"
#include "context/internal/newest_version_download.h"
#include "context_test_support.h"
#include "loopback/loopback_server.h"
#include "loopback/test_ca.h"
#include "net/tls_context.h"
#include "platform/fs.h"
#include "support/folder_taking_context.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "util/md5.h"

namespace {

// The letters repeat every 26 bytes, so parts written out of order or at a wrong offset make the
// file differ from the body, which a constant fill would hide.
std::string Body(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks at the folder's own entries, not below them. The tests expect 1 while a body is still
// arriving and 0 once the download has ended either way.
int TempFilesIn(const std::string& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() == ".tmp") ++n;
  }
  return n;
}

// An HTTPS server whose certificate the test CA issued for 127.0.0.1; a download
// context. Each case's downloads verify the server through TLS contexts of the
// case's own that pin 127.0.0.1 to the test CA: the process-wide ones hold
// whatever earlier cases registered (a context's catch-all, after which nothing
// more can be pinned, or the root of an earlier round), so a case that used
// them would trust or refuse by what ran before it.
class SelfUpdate : public ::testing::Test {
 protected:
  // One root serves the suite: SetUp pins it in each test's tls_, and StartServer issues the
  // trusted server certificate from it.
  static void SetUpTestSuite() { ca_ = new standin::TestCa(standin::TestCa::Create("omnel test root")); }
  static void TearDownTestSuite() {
    delete ca_;
    ca_ = nullptr;
  }

  // The untrusted certificate names the same host and address as the trusted one, so the issuer is
  // what makes it fail, not the name. Replies a test needs beyond c must be added with AddCase
  // before this call.
  void StartServer(const standin::LoopbackCase& c, bool trusted = true) {
    standin::TestCert cert = trusted ? ca_->Issue("127.0.0.1", {}, {"127.0.0.1"})
                                     : standin::TestCa::SelfSigned("127.0.0.1", {}, {"127.0.0.1"});
    server_.AddCase(c);
    ASSERT_EQ(server_.StartHttps(standin::LoopbackIdentity{cert.cert_pem, cert.key_pem}), 0);
  }
  // The port is read from the server, so call this after StartServer.
  std::string Url(const std::string& name) {
    return "https://127.0.0.1:" + std::to_string(server_.port()) + "/files/" + name;
  }
  // The length is whatever the test claims; a length larger than the body sent is how the stalled,
  // cancelled and short downloads are made.
  static std::string Head200(size_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
  }
  // A case that answers any request with a whole 200 reply carrying body.
  static standin::LoopbackCase Ok200(const std::string& body) {
    standin::LoopbackCase c;
    c.reply = {Head200(body.size()) + body};
    return c;
  }

  // Posts a download verified by the case's own TLS contexts: its request id, or -1.
  int32_t StartDownload(const std::string& url, const char* digest, int32_t stall_ms = 0,
                        const char* final_folder = nullptr) {
    int32_t id = 0;
    // The temporary folder given here does not exist and downloads still finish, so they cannot
    // depend on it. The .tmp file is looked for in the final folder, where the cancel test finds
    // it.
    APPNEWESTVERSIONDOWNLOADTASK* task = new APPNEWESTVERSIONDOWNLOADTASK(
        &id, &ctx_, url.c_str(), "/nonexistent-temp-folder", final_folder ? final_folder : dir_.path().c_str(), digest);
    // The stall time and the TLS contexts must be set before the post, since the executor may run
    // the task as soon as it has it.
    if (stall_ms > 0) task->SetStallTimeout(stall_ms);
    task->SetContextManager(&tls_);
    return ctx_.PostTask(task, 1) == 0 ? id : -1;
  }

  // Starts the download and collects its messages until the 181 or 182.
  std::vector<HVMESSAGE> Download(const std::string& url, const char* digest, int32_t stall_ms = 0,
                                  const char* final_folder = nullptr) {
    std::vector<HVMESSAGE> got;
    // A refused post yields an empty list, which is why the tests check the list before they call
    // back() on it.
    const int32_t id = StartDownload(url, digest, stall_ms, final_folder);
    if (id < 0) return got;
    id_ = id;
    // The wait's result is not checked: if it runs out, the list holds what came so far, and the
    // test's check of the last code fails. Fetching by id leaves the messages of other tasks in
    // the queue.
    testsupport::WaitFor([&] {
      HVMESSAGE m{};
      while (msgq_fetch_by_id(static_cast<uint32_t>(id), &m, 1, ctx_.GetAppOutQueue(0)) == 0) got.push_back(m);
      return !got.empty() && got.back().code != kUpdateMsgProgress;
    });
    return got;
  }
  // The message itself carries no text: extra is the key under which the context stashed it. The
  // zeroed buffer reads as an empty string if nothing is written to it.
  std::string TextOf(const HVMESSAGE& m) {
    char text[512] = {};
    ctx_.GetStashedMessage(text, sizeof(text), nullptr, nullptr, static_cast<int32_t>(m.extra));
    return text;
  }

  // The order matters for the tests, not among these calls: a download needs the pinned root to
  // trust the server, and a taken data folder, without which it is refused.
  void SetUp() override {
    ASSERT_EQ(tls_.AddDomain("127.0.0.1", ca_->cert_pem().c_str()), 0);
    ctxtest::KeepOutQueues(&ctx_);
    ASSERT_EQ(ctx_.TakeDataFolderOf(data_.path()), 0);
  }

  static standin::TestCa* ca_;
  testsupport::TempDir dir_;
  // Kept apart from dir_, because a download aimed at the data folder is refused.
  testsupport::TempDir data_{"selfupdate_data"};
  SSLCtxManager tls_;  // outlives the context, whose executor runs the downloads
  standin::LoopbackServer server_;
  testsupport::FolderTakingContext ctx_;
  int32_t id_ = 0;
};

standin::TestCa* SelfUpdate::ca_ = nullptr;

TEST_F(SelfUpdate, selfupdate_KnownLengthProgressesToAHundredThenFinishes) {
  std::string body = Body(30000);
  standin::LoopbackCase c;
  c.reply = {Head200(body.size()) + body};
  StartServer(c);
  std::vector<HVMESSAGE> got = Download(Url("Setup_2.1.0.exe"), nullptr);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, kUpdateMsgFinished);
  EXPECT_EQ(TextOf(got.back()), IPCUtils::MessageText(551));
  // Starting from 0 with a strict comparison means that a progress of 0 and a repeated percentage
  // both fail. The loop stops one short of the end, where the finish message is, so last ends as
  // the final percentage.
  uint32_t last = 0;
  ASSERT_GE(got.size(), 2u);
  for (size_t i = 0; i + 1 < got.size(); ++i) {
    EXPECT_EQ(got[i].code, kUpdateMsgProgress);
    EXPECT_GT(got[i].value, last);
    last = got[i].value;
  }
  EXPECT_EQ(last, 100u);
  // Compared inside EXPECT_TRUE so that a mismatch does not print 30000 bytes twice.
  EXPECT_TRUE(ReadFile(dir_.Sub("Setup_2.1.0.exe")) == body);
  EXPECT_EQ(TempFilesIn(dir_.path()), 0);
  char name[256] = {};
  ctx_.GetDownloadedFileName(name, sizeof(name));
  EXPECT_STREQ(name, "Setup_2.1.0.exe");
}

TEST_F(SelfUpdate, selfupdate_ContentRangeTotalIsTheLength) {
  std::string body = Body(1000);
  standin::LoopbackCase c;
  // The range says 4000 bytes in all: only a quarter arrives, so the download fails.
  c.reply = {
      "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Range: bytes 0-999/4000\r\nContent-Length: 1000\r\n\r\n" +
      body};
  StartServer(c);
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), nullptr);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].code, kUpdateMsgProgress);
  // 1000 of 4000 bytes is 25 percent. Had the Content-Length of 1000 been taken as the total, this
  // would be 100 and the download would pass as complete.
  EXPECT_EQ(got[0].value, 25u);
  EXPECT_EQ(got.back().code, kUpdateMsgFailed);
  EXPECT_FALSE(std::filesystem::exists(dir_.Sub("a.exe")));
}

TEST_F(SelfUpdate, selfupdate_UnknownLengthPostsNoProgress) {
  // Chunked: neither Content-Length nor Content-Range, the end still known.
  std::string body = Body(20000);
  std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // 20000 bytes go out as three chunks of 6000 and one of 2000, whose size lines read 1770 and
  // 7d0, as chunk sizes are hexadecimal.
  for (size_t at = 0; at < body.size(); at += 6000) {
    std::string part = body.substr(at, 6000);
    char size[16];
    std::snprintf(size, sizeof(size), "%zx\r\n", part.size());
    chunked += size + part + "\r\n";
  }
  // The chunk of size zero ends the body; it is how the client can tell a complete download
  // without a length.
  chunked += "0\r\n\r\n";
  standin::LoopbackCase c;
  c.reply = {chunked};
  StartServer(c);
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), nullptr);
  // Without a total there is no percentage to give, so the finish is the sole message.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kUpdateMsgFinished) << static_cast<int32_t>(got[0].value);
  EXPECT_TRUE(ReadFile(dir_.Sub("a.exe")) == body);
}

TEST_F(SelfUpdate, selfupdate_FailuresCarryTheirCodeAndText) {
  standin::LoopbackCase c;
  c.reply = {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"};
  StartServer(c);
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kUpdateMsgFailed);
  // The value field is unsigned, so result codes are cast before they are compared; a negative
  // code comes back by casting to int32_t.
  EXPECT_EQ(got[0].value, static_cast<uint32_t>(kUpdateNetworkError));
  EXPECT_EQ(TextOf(got[0]), IPCUtils::MessageText(548));
}

TEST_F(SelfUpdate, selfupdate_DigestMismatchKeepsTheOldInstaller) {
  std::string body = Body(5000);
  // The replies for both downloads of this test are queued before the server starts.
  for (int i = 0; i < 2; ++i) server_.AddCase(Ok200(body));
  StartServer(Ok200(body));
  std::ofstream(dir_.Sub("a.exe")) << "old installer";
  // This digest has the 32 hex digits of a real MD5, so it fails by comparison and not by its
  // form.
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), "0123456789abcdef0123456789abcdef");
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, kUpdateMsgFailed);
  EXPECT_EQ(got.back().value, static_cast<uint32_t>(kUpdateDigestMismatch));
  // The digest must be checked before the new file takes the target's name; otherwise the old
  // installer would be lost to a bad download.
  EXPECT_EQ(ReadFile(dir_.Sub("a.exe")), "old installer");
  EXPECT_EQ(TempFilesIn(dir_.path()), 0);
  // The right digest in upper case replaces it.
  char md5[33] = {};
  md5_hex(body.data(), body.size(), md5);
  std::string upper(md5);
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  got = Download(Url("a.exe"), upper.c_str());
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, kUpdateMsgFinished);
  EXPECT_TRUE(ReadFile(dir_.Sub("a.exe")) == body);
}

// The download's own steps read from the log by name, in order.
TEST_F(SelfUpdate, selfupdate_StepsAreLoggedByName) {
  const std::string body = "abc";
  StartServer(Ok200(body));
  std::string text;
  {
    // The capture has to be in place before the download starts, or the first state change would
    // be missed.
    testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_DETAIL);
    const std::vector<HVMESSAGE> got = Download(Url("a.exe"), "900150983cd24fb0d6963f7d28e17f72");  // MD5 of "abc"
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().code, kUpdateMsgFinished);
    // The finish message reaches the queue before the task's last state change need be logged, so
    // the test waits for that line before it reads the log.
    ASSERT_TRUE(testsupport::WaitFor([&] { return log.Peek().find("-> ended (-1)") != std::string::npos; }));
    text = log.Text();
  }
  // The id ties the lines to this download, so the state changes of another task cannot match.
  const std::string owner = "IPCAppExecutor:: task " + std::to_string(id_) + " state ";
  size_t at = 0;
  for (const char* change : {"start (0) -> receive (11)", "receive (11) -> verify (12)", "verify (12) -> finish (13)",
                             "finish (13) -> ended (-1)"}) {
    SCOPED_TRACE(change);
    // Each search starts just past the start of the previous match, so the four changes must stand
    // in this order. If verify were logged before receive, the second or third search would find
    // nothing.
    const size_t found = text.find(owner + change, at);
    ASSERT_NE(std::string::npos, found) << text;
    at = found + 1;
  }
}

// A SHA-256 digest (64 hex digits) is checked like an MD5 one.
TEST_F(SelfUpdate, selfupdate_Sha256DigestIsChecked) {
  const std::string body = "abc";  // its SHA-256 is the standard test vector
  // Given in upper case, so the comparison has to ignore case for SHA-256 as it does for MD5.
  const char* const right = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  // Differs from the right digest in its last digit alone, e for D, so a comparison that stopped
  // early, for instance after the 32 digits of an MD5, would accept it.
  const char* const wrong = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ae";
  for (int i = 0; i < 2; ++i) server_.AddCase(Ok200(body));
  StartServer(Ok200(body));
  std::ofstream(dir_.Sub("a.exe")) << "old installer";
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), wrong);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, kUpdateMsgFailed);
  EXPECT_EQ(got.back().value, static_cast<uint32_t>(kUpdateDigestMismatch));
  EXPECT_EQ(TextOf(got.back()), IPCUtils::MessageText(549));
  EXPECT_EQ(ReadFile(dir_.Sub("a.exe")), "old installer");
  EXPECT_EQ(TempFilesIn(dir_.path()), 0);
  got = Download(Url("a.exe"), right);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, kUpdateMsgFinished);
  EXPECT_EQ(ReadFile(dir_.Sub("a.exe")), body);
}

TEST_F(SelfUpdate, selfupdate_RefusedUrlsMakeNoConnection) {
  standin::LoopbackCase c;
  c.reply = {Head200(1) + "x"};
  StartServer(c);
  std::string port = std::to_string(server_.port());
  // The last part of the URL becomes a file name in the final folder, so it is judged after
  // decoding: %2e%2e is "..", %2f and %5c are the two path separators, %3F is a question mark and
  // %0a a line feed. %zz is no valid escape, and the last name is too long at 256 characters.
  const std::string urls[] = {
      Url(""),                                      // ends with a slash
      "http://127.0.0.1:" + port + "/files/a.exe",  // not https
      Url(".."),
      Url("%2e%2e"),
      Url("a%3Fb"),
      Url("a%2fb"),
      Url("a%5cb"),
      Url("a%0ab"),
      Url("bad%zz"),
      Url(std::string(256, 'n')),
  };
  for (const std::string& url : urls) {
    std::vector<HVMESSAGE> got = Download(url, nullptr);
    ASSERT_EQ(got.size(), 1u) << url;
    EXPECT_EQ(got[0].code, kUpdateMsgFailed) << url;
    EXPECT_EQ(got[0].value, static_cast<uint32_t>(kUpdateDownloadError)) << url;
    EXPECT_EQ(TextOf(got[0]), IPCUtils::MessageText(552));
  }
  // The server was running and had a reply ready, so zero connections means that the URLs were
  // turned down before any network use.
  EXPECT_EQ(server_.Connections(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  // A query is not part of the name.
  char name[256] = {};
  // The bare question mark ends the name, and what follows it is dropped, while %20 becomes a
  // space. An encoded question mark is different: a%3Fb above is refused.
  EXPECT_EQ(APPNEWESTVERSIONDOWNLOADTASK::NameFromUrl("https://h/x/Setup%20v2.exe?sig=1#f", name, sizeof(name)), 0);
  EXPECT_STREQ(name, "Setup v2.exe");
}

TEST_F(SelfUpdate, selfupdate_CancelMidBodyRemovesTheTemporaryFile) {
  std::string body = Body(10000);
  standin::LoopbackCase c;
  // Announces 100000 bytes and sends 10000, so the download stays at a tenth until it is
  // cancelled.
  c.reply = {Head200(100000) + body};  // then nothing more
  StartServer(c);
  const int32_t id = StartDownload(Url("a.exe"), nullptr);
  ASSERT_GE(id, 0);
  std::vector<HVMESSAGE> got;
  // Waits for a progress message and for the temporary file, so the cancel is sure to meet a
  // download in the middle of its body.
  ASSERT_TRUE(testsupport::WaitFor([&] {
    HVMESSAGE m{};
    while (msgq_fetch_by_id(static_cast<uint32_t>(id), &m, 1, ctx_.GetAppOutQueue(0)) == 0) got.push_back(m);
    return got.size() >= 1 && TempFilesIn(dir_.path()) == 1;
  }));
  EXPECT_EQ(got[0].code, kUpdateMsgProgress);
  ASSERT_EQ(ctx_.CancelTask(id), 0);
  // More progress may still be queued ahead of the cancel's result, so the draining goes on into
  // the same list. back() is valid here because the first wait left at least one message.
  ASSERT_TRUE(testsupport::WaitFor([&] {
    HVMESSAGE m{};
    while (msgq_fetch_by_id(static_cast<uint32_t>(id), &m, 1, ctx_.GetAppOutQueue(0)) == 0) got.push_back(m);
    return got.back().code != kUpdateMsgProgress;
  }));
  EXPECT_EQ(got.back().code, kUpdateMsgFailed);
  EXPECT_EQ(got.back().value, static_cast<uint32_t>(kUpdateCancelled));
  EXPECT_EQ(TextOf(got.back()), IPCUtils::MessageText(550));
  // There is no wait here: the temporary file must already be gone when the failure message can be
  // read.
  EXPECT_EQ(TempFilesIn(dir_.path()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Sub("a.exe")));
}

TEST_F(SelfUpdate, selfupdate_StallEndsWithTimeout) {
  standin::LoopbackCase c;
  // The connection is left open after 1000 of 100000 bytes, so it is the stall time of 300 ms that
  // ends the download, not a closed connection.
  c.reply = {Head200(100000) + Body(1000)};
  StartServer(c);
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), nullptr, 300);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, kUpdateMsgFailed);
  EXPECT_EQ(got.back().value, static_cast<uint32_t>(HV_RESULT_TIMEOUT));
  EXPECT_EQ(TempFilesIn(dir_.path()), 0);
}

TEST_F(SelfUpdate, selfupdate_ShortBodyIsAFailure) {
  standin::LoopbackCase c;
  c.reply = {Head200(2000) + Body(1000)};
  // Closing after the reply separates this from the stall: the end of the connection at 1000 of
  // 2000 bytes must not pass for the end of the file.
  c.close_after = true;
  StartServer(c);
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), nullptr);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, kUpdateMsgFailed);
  EXPECT_FALSE(std::filesystem::exists(dir_.Sub("a.exe")));
  EXPECT_EQ(TempFilesIn(dir_.path()), 0);
}

TEST_F(SelfUpdate, selfupdate_UntrustedCertificateFailsWithTheClientsCode) {
  standin::LoopbackCase c;
  c.reply = {Head200(1) + "x"};
  StartServer(c, false);
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kUpdateMsgFailed);
  // Cast back to signed to see the sign; the exact code is left open, as it is the TLS client's
  // and not one of the update codes.
  EXPECT_LT(static_cast<int32_t>(got[0].value), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Sub("a.exe")));
}

TEST_F(SelfUpdate, selfupdate_TheDataFolderIsNeverTheTargetWhoeverAsks) {
  // The updates folder must exist for the path through "updates/.." to resolve, and it is the
  // permitted target at the end.
  std::filesystem::create_directories(data_.Sub("updates"));
  std::filesystem::create_directory_symlink(data_.path(), dir_.Sub("data-link"));
  standin::LoopbackCase c;
  c.reply = {Head200(1) + "x"};
  StartServer(c);
  const char* own[] = {"dev.db", "dev.db-wal", "appconfig.db", "config.db", "deployment.ini"};
  // Four spellings of one folder: plain, with a trailing slash, through a subfolder and back, and
  // through a symbolic link. Comparing path strings would catch the first at best, so the check
  // has to go by where the path leads.
  const std::string folders[] = {data_.path(), data_.path() + "/", data_.Sub("updates") + "/..", dir_.Sub("data-link")};
  for (const char* name : own) {
    std::ofstream(data_.Sub(name)) << "kept";
    for (const std::string& folder : folders) {
      SCOPED_TRACE(std::string(name) + " in " + folder);
      std::vector<HVMESSAGE> got = Download(Url(name), nullptr, 0, folder.c_str());
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].code, kUpdateMsgFailed);
      EXPECT_EQ(got[0].value, static_cast<uint32_t>(kUpdateDownloadError));
      EXPECT_EQ(ReadFile(data_.Sub(name)), "kept");
    }
  }
  // Five names in four spellings make 20 refusals, none of which reached the server, so its one
  // reply is still there for the download below.
  EXPECT_EQ(server_.Connections(), 0);
  // The updates folder below it is where the program downloads.
  std::vector<HVMESSAGE> got = Download(Url("dev.db"), nullptr, 0, data_.Sub("updates").c_str());
  // The same name dev.db is accepted here, which shows that the folder decides and not the file
  // name.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().code, kUpdateMsgFinished);
  EXPECT_EQ(ReadFile(data_.Sub("dev.db")), "kept");
}

// Without a data folder taken (a start refused it, or none ran) the download
// cannot tell the data folder apart: every one is refused before it connects.
TEST_F(SelfUpdate, selfupdate_WithoutATakenDataFolderNothingIsDownloaded) {
  testsupport::TempDir open{"selfupdate_open"};
  ASSERT_EQ(chmod(open.path().c_str(), 0777), 0);  // others may write it: the take refuses it
  // SetUp has already taken a good folder; the refused take must drop that one too, as the empty
  // data path below confirms.
  ASSERT_NE(ctx_.TakeDataFolderOf(open.path()), 0);
  ASSERT_STREQ(ctx_.GetDataPath(), "");
  StartServer(Ok200("x"));
  testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_ERROR);
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), nullptr);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, kUpdateMsgFailed);
  EXPECT_EQ(got[0].value, static_cast<uint32_t>(kUpdateDownloadError));
  EXPECT_EQ(server_.Connections(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Sub("a.exe")));
  EXPECT_NE(log.Text().find("IPCAppNewestVersionDownloadTask:: refused, no data folder is taken"), std::string::npos);
}

// The final folder has to exist beforehand: a missing one ends in a single failure message, with
// no finish.
TEST_F(SelfUpdate, selfupdate_MissingFinalFolderFailsCleanly) {
  standin::LoopbackCase c;
  c.reply = {Head200(1) + "x"};
  StartServer(c);
  std::vector<HVMESSAGE> got = Download(Url("a.exe"), nullptr, 0, dir_.Sub("missing").c_str());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].value, static_cast<uint32_t>(kUpdateDownloadError));
}

// Every write fails with the system error given.
struct FailingDisk : plat::WriteFaultSource {
  explicit FailingDisk(int err) : err(err) {}
  // The negated errno stands for a failed write, whatever the number of bytes asked for.
  int64_t Allow(size_t) override { return -err; }
  int err;
};

TEST_F(SelfUpdate, selfupdate_WriteFailuresNameTheirSystemError) {
  // A full disk and a refused write fail alike for the user, but read apart in the log.
  const struct {
    int err;
    const char* shown;
  } cases[] = {{ENOSPC, "ENOSPC (No space left on device)"}, {EACCES, "EACCES (Permission denied)"}};
  standin::LoopbackCase reply;
  reply.reply = {Head200(100) + Body(100)};
  server_.AddCase(reply);  // one reply for each case
  StartServer(reply);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    testsupport::LogCapture log(HVLOG_MODULE_CONTEXT, HVLOG_ERROR);
    // Declared outside the inner block so that it outlives the fault source that points at it.
    FailingDisk disk(c.err);
    std::vector<HVMESSAGE> got;
    {
      // The fault holds just for this block. Download returns after the final message has come, so
      // the task's writes on the executor fall within it.
      plat::ScopedWriteFaultSource fault(&disk);
      got = Download(Url("a.exe"), nullptr);
    }
    // The whole body of 100 bytes was sent, yet no progress came before the failure: bytes that
    // could not be written are not reported as progress.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].value, static_cast<uint32_t>(kUpdateDownloadError));
    EXPECT_NE(log.Text().find(std::string("failed: ") + c.shown), std::string::npos);
    EXPECT_EQ(TempFilesIn(dir_.path()), 0);
  }
}

}  // namespace
