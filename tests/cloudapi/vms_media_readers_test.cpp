// Readers of the VMS alarm, favorites, view, evidence and cloud-storage replies:
// reply JSON fed through the engine's reply capture, read into records, including
// over-long texts, over-long decoded playlists and keys, and members of the wrong
// type.
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/hvwcommhlcloud.h"
#include "cloudapi_fixture.h"
#include "comm/hv_json.h"
#include "reply_fixture.h"
#include "support/log_capture.h"
#include "util/encoding.h"

namespace cloudtest {
namespace {

// Four characters are reserved for each started group of three bytes, plus one spare: 16 bytes
// give 4 * 6 + 1 = 25. The encoder's return value, 24 in that case, then trims the string to the
// text itself.
std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = base64_encode_std(bytes.data(), bytes.size(), &out[0]);
  out.resize(static_cast<size_t>(n));
  return out;
}

class CloudVmsMediaReaders : public ReaderTest {
 protected:
  // The reply of a comm whose "result" the schema keeps as text.
  int32_t FeedText(const char* comm, const std::string& result, const std::string& head = R"("errorCode":0)") {
    // Quoted turns the JSON into a string literal, so the reader gets text that it must parse a
    // second time. Comms whose result is a real object or array go through Feed directly. The head
    // holds the members beside result, which lets a test set its own errorCode and message.
    return Feed(comm, "{" + head + R"(,"result":)" + Quoted(result) + "}");
  }
};

TEST_F(CloudVmsMediaReaders, AlarmDefaultsAndTheTwoResourceRules) {
  struct Case {
    const char* what;
    std::string alarm;
    int64_t id, time, startTime;
    int32_t duration;
    const char* pageResource;
    const char* listResource;
    const char* mediaKey;
    int32_t fromStorageUuid;
  };
  // A missing startTime is derived as time minus 5, so 1000 gives 995, but with no time either it
  // stays -1 and is not computed from that. A missing duration becomes 20000. The page and list
  // readers differ in their resource fallback: with resources missing or not an array, the page
  // reader gives the zero-filled name and the list reader an empty text. For [null] both give the
  // zeros, for [] both give empty. fileKey wins as media key if it is a text; otherwise
  // storageUuid is used and flagged.
  const Case cases[] = {
      {"startTime from time", R"({"id":1,"time":1000,"resources":["r1"]})", 1, 1000, 995, 20000, "r1", "r1", "", 0},
      {"neither time", R"({"id":2,"resources":[null]})", 2, -1, -1, 20000, "00000000000000", "00000000000000", "", 0},
      {"14-digit text id, no resources", R"({"id":"12345678901234","time":7,"startTime":3,"duration":9})",
       12345678901234, 7, 3, 9, "00000000000000", "", "", 0},
      {"empty resources", R"({"id":3,"resources":[],"fileKey":"fk","storageUuid":"su"})", 3, -1, -1, 20000, "", "",
       "fk", 0},
      {"storage uuid", R"({"id":4,"resources":{"a":1},"fileKey":5,"storageUuid":"su"})", 4, -1, -1, 20000,
       "00000000000000", "", "su", 1},
  };
  for (const Case& c : cases) {
    // The same alarm goes through both readers, wrapped in a content array for the page and as a
    // bare array for the list, so any difference comes from the readers and not from the data.
    List<HvWAlarm_s> paged, listed;
    List<VmsPage_s> pages;
    EXPECT_EQ(cloud_->OnGetAlarmMessagesPage(FeedText("alarm-messages-page", R"({"content":[)" + c.alarm + "]}"),
                                             &paged, &pages, "acme"),
              0)
        << c.what;
    EXPECT_EQ(cloud_->OnGetAlarmMessagesList(FeedText("alarm-messages-list", "[" + c.alarm + "]"), &listed, "acme"), 0);
    ASSERT_EQ(paged.size(), 1) << c.what;
    ASSERT_EQ(listed.size(), 1) << c.what;
    // These fields follow the same rules in both readers; only the resource is compared separately
    // below.
    for (const HvWAlarm_s* a : {paged[0], listed[0]}) {
      EXPECT_EQ(a->id, c.id) << c.what;
      EXPECT_EQ(a->time, c.time) << c.what;
      EXPECT_EQ(a->startTime, c.startTime) << c.what;
      EXPECT_EQ(a->duration, c.duration) << c.what;
      EXPECT_STREQ(a->mediaKey, c.mediaKey) << c.what;
      EXPECT_EQ(a->fromStorageUuid, c.fromStorageUuid) << c.what;
      // No case supplies a siteId or channelNum, so this is their value when missing.
      EXPECT_EQ(a->siteId, -1);
      EXPECT_EQ(a->channelNum, -1);
    }
    EXPECT_STREQ(paged[0]->resource, c.pageResource) << c.what;
    EXPECT_STREQ(listed[0]->resource, c.listResource) << c.what;
    EXPECT_EQ(pages.size(), 0);  // no page object
  }

  List<HvWAlarm_s> alarms;
  List<VmsPage_s> pages;
  ASSERT_EQ(cloud_->OnGetAlarmMessagesPage(
                FeedText("alarm-messages-page", R"({"content":[{"id":1,"sitePath":")" + LongText(900) +
                                                    R"("}],"page":{"number":2,"totalPages":5}})"),
                &alarms, &pages, "acme"),
            0);
  ASSERT_EQ(pages.size(), 1);
  // This page object has only number and totalPages. The missing first and last read as 0 here,
  // while a missing size reads as -1. The evidence page reader below reports a missing last as -1,
  // so the defaults cannot be shared between them.
  EXPECT_EQ(pages[0]->first, 0);
  EXPECT_EQ(pages[0]->last, 0);
  EXPECT_EQ(pages[0]->number, 2);
  EXPECT_EQ(pages[0]->size, -1);
  // The 900-character path is cut to one less than the field length, which leaves room for the
  // terminator.
  EXPECT_EQ(std::string(alarms[0]->sitePath), LongText(VMS_ALARM_PATH_LEN - 1));
}

TEST_F(CloudVmsMediaReaders, AlarmTypesUnreadCountAndFavorites) {
  List<HvWAlarmType_s> types;
  {
    // The capture lives only in this block, so the line it finds must come from the empty-list
    // read.
    testsupport::LogCapture lines(6, 3);
    // An empty list of alarm types counts as a failure, unlike an empty list of root favorites
    // further down, which gives 0.
    EXPECT_EQ(cloud_->OnGetAlarmTypeList(Feed("get-types", R"({"errorCode":0,"result":[]})"), &types), -1);
    EXPECT_NE(lines.Text().find("******** Failed to get alarm type list ********"), std::string::npos);
  }
  EXPECT_EQ(cloud_->OnGetAlarmTypeList(
                Feed("get-types", R"({"errorCode":0,"result":[{"code":1,"categories":2,"name":"motion"},{"code":2}]})"),
                &types),
            -1);  // the second lacks members: dropped
  ASSERT_EQ(types.size(), 1);
  EXPECT_STREQ(types[0]->name, "motion");

  List<HvWUnreadAlarmNum_s> unread;
  // The result is a bare number with no object around it, and 9000000000 does not fit in 32 bits.
  EXPECT_EQ(cloud_->OnGetUnreadAlarmNum(Feed("unread-num", R"({"errorCode":0,"result":9000000000})"), &unread), 0);
  ASSERT_EQ(unread.size(), 1);
  EXPECT_EQ(unread[0]->count, 9000000000);

  List<FavoritesNode_s> roots;
  // The second entry has only an id. The read returns -1 for it but still appends it, where the
  // alarm type reader above drops an incomplete entry. Callers therefore cannot tell from -1 alone
  // whether the list is whole.
  EXPECT_EQ(
      cloud_->OnGetRootFavorites(
          Feed("getRootFavorites",
               R"({"errorCode":0,"result":[{"name":"Doors","id":12,"hasChildren":true,"hasDevice":false},{"id":13}]})"),
          &roots, "acme"),
      -1);
  ASSERT_EQ(roots.size(), 2);  // filed whatever their reads gave
  EXPECT_EQ(roots[1]->id, 13);
  List<FavoritesNode_s> none;
  EXPECT_EQ(cloud_->OnGetRootFavorites(Feed("getRootFavorites", R"({"errorCode":0,"result":[]})"), &none, "acme"), 0);

  List<FavoritesDevice_s> devices;
  EXPECT_EQ(
      cloud_->OnGetDeviceInFavorites(
          FeedText("getDeviceInFavoritesToJson",
                   R"([{"id":7,"onlineStatus":"ONLINE","parentOnlineStatus":"online","channel":2},{"siteName":")" +
                       LongText(400) + R"("}])"),
          &devices, 12),
      0);
  ASSERT_EQ(devices.size(), 2);
  // The status is matched with its letter case: "ONLINE" gives 1, while "online" on the parent
  // gives 0.
  EXPECT_EQ(devices[0]->online, 1);
  EXPECT_EQ(devices[0]->parentOnline, 0);
  // A device without an id is still appended, with -1, and the read as a whole returns 0.
  EXPECT_EQ(devices[1]->id, -1);
  EXPECT_EQ(std::string(devices[1]->siteName), LongText(VMS_ALARM_TEXT_LEN - 1));

  VmsBatchResult_s batch;
  List<FavoritesDeviceResult_s> results;
  // One device failing does not fail the read. The return value stays 0, failNum gives the total,
  // and the code -5 stays with the row it belongs to.
  EXPECT_EQ(cloud_->OnAddFavoritesDevice(
                Feed("addFavoritesDevice",
                     R"({"errorCode":0,"result":{"message":"partly","errorCode":0,"totalNum":2,"failNum":1,)"
                     R"("list":[{"id":7,"name":"door","errorCode":0},{"id":8,"name":"hall","errorCode":-5}]}})"),
                &batch, &results, 12),
            0);
  EXPECT_EQ(batch.totalNum, 2);
  EXPECT_EQ(batch.failNum, 1);
  ASSERT_EQ(results.size(), 2);
  EXPECT_EQ(results[1]->errorCode, -5);
}

TEST_F(CloudVmsMediaReaders, ViewsAndALongResultText) {
  std::string content;
  for (int i = 0; i < 400; ++i) {
    content += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) +
               R"(,"type":1,"screenNum":4,"name":"view )" + std::to_string(i) + R"("})";
  }
  // One more entry after the 400 regular ones, with an over-long name and its id given as text.
  content += R"(,{"name":")" + LongText(1000) + R"(","id":"7"})";
  const std::string result = R"({"page":{"number":0,"size":400},"content":[)" + content + "]}";
  // Keeps the test honest: if the entries were made shorter, the result would no longer exercise a
  // long text and this would stop it.
  ASSERT_GT(result.size(), 20000u);
  ViewPageInfo_s page;
  List<VmsView_s> views;
  EXPECT_EQ(cloud_->OnGetViewPage(FeedText("getViewPage", result), &page, &views, "acme"), 0);
  EXPECT_EQ(page.size, 400);
  EXPECT_EQ(page.totalPages, -1);
  // The 400 generated views plus the odd one. The page states a size of 400, so that figure does
  // not limit how many entries are read.
  ASSERT_EQ(views.size(), 401);
  EXPECT_EQ(views[399]->id, 399);
  // The alarm reader accepts a numeric text as an id; this one does not.
  EXPECT_EQ(views[400]->id, -1);  // a text is not a number
  EXPECT_EQ(std::string(views[400]->name), LongText(VMS_ALARM_TEXT_LEN - 1));

  List<VmsViewDevice_s> windows;
  EXPECT_EQ(cloud_->OnGetViewDetail(
                FeedText("getViewDetail",
                         R"({"deviceList":[{"siteId":31,"deviceId":7,"windowNumId":2,"hasAuth":true,"devId":"d7"}]})"),
                &windows, "acme", 44),
            0);
  ASSERT_EQ(windows.size(), 1);
  EXPECT_EQ(windows[0]->hasAuth, 1);
  EXPECT_STREQ(windows[0]->devId, "d7");
}

TEST_F(CloudVmsMediaReaders, EvidenceRecordsTagsAndResults) {
  VmsPage_s page;
  List<HvWEvidenceRecord> records;
  // A record carries a nested list of files. The second file has only a key, so its id reads as
  // -1, but it still takes its place in the list.
  EXPECT_EQ(
      cloud_->OnGetEvidencePage(
          FeedText(
              "getEvidencePage",
              R"({"page":{"number":0,"first":true},"content":[{"id":55,"name":")" + LongText(100) +
                  R"(","typeTagId":3,"tags":"a,b","fileList":[{"fileId":1,"fileName":"clip.mp4","fileSize":9000000000},{"fileKey":"k"}]}]})"),
          &page, &records, "acme"),
      0);
  EXPECT_EQ(page.first, 1);
  EXPECT_EQ(page.last, -1);
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(std::string(records[0]->name), LongText(64));
  ASSERT_EQ(records[0]->files.size(), 2u);
  EXPECT_EQ(records[0]->files[0].fileSize, 9000000000);
  EXPECT_EQ(records[0]->files[1].fileId, -1);
  // Copied by value on purpose: the files have to come along with the record and not stay behind
  // in the list's element.
  const HvWEvidenceRecord copy = *records[0];  // a copy carries its files
  EXPECT_EQ(copy.files.size(), 2u);

  HvWEvidenceRecord detail;
  EXPECT_EQ(
      cloud_->OnGetEvidenceDetail(
          FeedText("getEvidenceDetail", R"({"id":56,"deviceName":"door","fileList":[{"fileId":4}]})"), &detail, "acme"),
      0);
  EXPECT_EQ(detail.id, 56);
  ASSERT_EQ(detail.files.size(), 1u);

  struct AddCase {
    std::string head, result;
    int want;
    int32_t errorCode;
    int64_t id;
  };
  // A refusal by the server still returns 0, with the code in errorCode. The id 78 in that reply
  // must be ignored, so the preset -9 has to survive.
  const AddCase adds[] = {
      {R"("message":"ok","errorCode":0)", R"({"id":77})", 0, 0, 77},
      {R"("message":"name taken","errorCode":-3001)", R"({"id":78})", 0, -3001, -9},  // the server's refusal
  };
  for (const AddCase& a : adds) {
    AddEvidenceResult_s added;
    added.id = -9;
    EXPECT_EQ(cloud_->OnAddEvidence(FeedText("addEvidence", a.result, a.head), &added, "acme"), a.want);
    EXPECT_EQ(added.errorCode, a.errorCode);
    EXPECT_EQ(added.id, a.id);
  }

  HvWEvidenceDeleteMessage overall;
  List<HvWEvidenceDeleteMessage> deleted;
  // The overall record is filled from inside the result text. The outer errorCode of 0 is not used
  // in place of the missing inner one, which is why -1 is expected.
  EXPECT_EQ(cloud_->OnDeleteEvidences(
                FeedText("deleteEvidences",
                         R"({"message":"done","list":[{"evidenceId":55,"errorCode":0,"evidenceName":"x"}]})"),
                &overall, &deleted, "acme"),
            0);
  EXPECT_EQ(overall.errorCode, -1);  // missing
  EXPECT_STREQ(overall.message, "done");
  ASSERT_EQ(deleted.size(), 1);
  EXPECT_EQ(deleted[0]->evidenceId, 55);

  List<EvidenceTag_s> typeTags, resultTags;
  // Tags are split between the two lists by their exact type. "Type" matches neither, so tag 2 is
  // dropped and the read returns -1, yet the scan goes on and tag 3 after it is still filed.
  EXPECT_EQ(
      cloud_->OnGetPredefinedTag(
          Feed(
              "getPredefinedTag",
              R"({"errorCode":0,"result":[{"id":1,"name":"theft","operation":"r","type":"TYPE"},)"
              R"({"id":2,"name":"odd","operation":"r","type":"Type"},{"id":3,"name":"solved","operation":"r","type":"RESULT"}]})"),
          &typeTags, &resultTags),
      -1);
  ASSERT_EQ(typeTags.size(), 1);
  ASSERT_EQ(resultTags.size(), 1);
  EXPECT_EQ(resultTags[0]->id, 3);
}

TEST_F(CloudVmsMediaReaders, ReplayDetailDecodesWithinItsBuffers) {
  const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n";
  const std::string key(16, '\x07');
  // The caller chooses the playlist, the video key and the image IV. The image key is fixed at 16
  // bytes, so the case with over-long values still has one key that fits.
  auto index = [&](const std::string& m3u8, const std::string& videoKey, const std::string& iv) {
    return R"({"deviceId":7,"indexData":{"uuid":"u-1","createTime":11,"video":[{"uri":"https://v.example/a","duration":30,)"
           R"("m3u8":")" +
           m3u8 + R"(","encryptionMethod":"AES-128","decryptionInfo":{"key":")" + videoKey +
           R"("}}],)"
           R"("image":[{"uri":"https://i.example/b","startOffset":4,"length":99,"decryptionInfo":{"key":")" +
           Base64(key) + R"(","iv":")" + iv + R"("}}]}})";
  };
  {
    auto d = std::make_unique<ReplayIndexData_s>();
    EXPECT_EQ(cloud_->OnGetReplayDetail(FeedText("detail", index(Base64(playlist), Base64(key), Base64(key))), d.get(),
                                        "acme", 7),
              0);
    // The decoded playlist is taken by its stored length and not by a terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d->m3u8), static_cast<size_t>(d->m3u8Len)), playlist);
    // The 16 bytes were sent as 24 characters of Base64, so a length of 16 shows that the key was
    // decoded and not just copied.
    EXPECT_EQ(d->videoKeyLen, 16);
    EXPECT_EQ(d->imageIvLen, 16);
    EXPECT_STREQ(d->videoEncryptionMethod, "AES-128");
    EXPECT_EQ(d->imageLength, 99);
    EXPECT_EQ(d->createTime, 11);
  }
  // Decoded bytes past their buffers are refused, never cut or written past.
  {
    // The playlist is ten bytes over its constant and the IV one byte over. The video key is
    // exactly VMS_REPLAY_VIDEO_KEY_LEN bytes and is refused too, so the longest key accepted is
    // shorter than that constant.
    auto d = std::make_unique<ReplayIndexData_s>();
    EXPECT_EQ(
        cloud_->OnGetReplayDetail(FeedText("detail", index(Base64(std::string(VMS_REPLAY_M3U8_LEN + 10, 'm')),
                                                           Base64(std::string(VMS_REPLAY_VIDEO_KEY_LEN, 'k')),
                                                           Base64(std::string(VMS_REPLAY_IMAGE_KEY_LEN + 1, 'i')))),
                                  d.get(), "acme", 7),
        -1);
    // A refused field reports length 0, which is how a caller can tell it from one that was read.
    EXPECT_EQ(d->m3u8Len, 0);
    EXPECT_EQ(d->videoKeyLen, 0);
    EXPECT_EQ(d->imageIvLen, 0);
    EXPECT_EQ(d->imageKeyLen, 16);  // what fits is still read
    EXPECT_STREQ(d->imageUri, "https://i.example/b");
  }
  // Another device's detail: -1 and the log line, nothing taken.
  {
    testsupport::LogCapture lines(6, 3);
    auto d = std::make_unique<ReplayIndexData_s>();
    // The reply is for device 7 and the call asks for device 8. The ids must be compared before
    // anything is copied, or the record would hold another device's uuid.
    EXPECT_EQ(cloud_->OnGetReplayDetail(FeedText("detail", index(Base64(playlist), "", "")), d.get(), "acme", 8), -1);
    EXPECT_STREQ(d->uuid, "");
    EXPECT_NE(lines.Text().find("******** Failed to replay detail indexs for organization acme device 8 ********"),
              std::string::npos);
  }
}

TEST_F(CloudVmsMediaReaders, CalendarScheduleTimelineAndCloudEvents) {
  VmsResultMessage_s result;
  List<int64_t> days;
  // A day without a timestamp is kept as 0 and the read still succeeds, so the list has as many
  // entries as the reply.
  EXPECT_EQ(cloud_->OnGetCalendar(FeedText("calendar", R"({"date":[{"localTimestamp":1700000000},{}]})",
                                           R"("errorCode":0,"message":"ok")"),
                                  &result, &days, "acme"),
            0);
  ASSERT_EQ(days.size(), 2);
  EXPECT_EQ(*days[0], 1700000000);
  EXPECT_EQ(*days[1], 0);

  int32_t total = 0, index = 0, code = 0;
  std::string message;
  List<ScheduleImage_s> images;
  // Numbers sent as text are accepted here: "12" gives 12 and "4" gives 4. The text fields are
  // strict the other way, so the number 3 as fileId, like a missing startTime, becomes the text
  // "-1".
  EXPECT_EQ(
      cloud_->OnGetScheduleImagesList(
          FeedText(
              "getScheduleImagesList",
              R"({"totalNum":"12","imageList":[{"startTime":"20240101","eventType":"4","eventFeatures":9,"fileId":3},{}]})",
              R"("errorCode":0,"message":"ok")"),
          &total, &index, &code, &message, &images, "acme", 31, 7),
      0);
  EXPECT_EQ(total, 12);
  EXPECT_EQ(index, -1);
  ASSERT_EQ(images.size(), 2);
  EXPECT_EQ(images[0]->startTime, "20240101");
  EXPECT_EQ(images[0]->eventType, 4);
  EXPECT_EQ(images[0]->fileId, "-1");  // not a string
  EXPECT_EQ(images[1]->startTime, "-1");

  VmsResultMessage_s timeline;
  int32_t elements = -5;
  List<CloudTimelineEvent_s> events;
  // The event type list may mix texts and numbers, and both are kept: "3" and 4 give {3, 4}. The
  // empty second event is still filed, with an empty uuid.
  EXPECT_EQ(
      cloud_->OnLocalTimelineQuery(
          FeedText("localTimelineQuery",
                   R"({"page":{"totalElements":2},"content":[{"uuid":"e1","eventTimestamp":5,"eventTypeList":["3",4],)"
                   R"("videoTimestampList":[1700000000000]},{}]})",
                   R"("errorCode":0,"message":"ok")"),
          &timeline, &elements, &events, 7),
      0);
  EXPECT_EQ(elements, 2);
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[0]->eventTypes, (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(events[0]->videoTimestamps, (std::vector<int64_t>{1700000000000}));
  EXPECT_EQ(events[1]->uuid, "");

  std::vector<CloudEventRecord_s> thumbs;
  // This reader's rules differ from the timeline's. A type is kept only when it is a text, so "2"
  // stays and the number 3 is dropped, and a duration given as text reads as 0.
  EXPECT_EQ(
      cloud_->OnGetCloudEventThumbnail(
          Feed(
              "cloudEventThumbnail",
              R"({"errorCode":0,"result":{"content":[{"uuid":"t1","duration":"5","eventTypeList":["2",3],)"
              R"("imageList":[{"uri":"https://i.example/t","length":10,"decryptionInfo":{"key":"a2V5","iv":"aXY="}}]}]}})"),
          &thumbs),
      0);
  ASSERT_EQ(thumbs.size(), 1u);
  EXPECT_EQ(thumbs[0].duration, 0);  // a text is not a number here
  EXPECT_EQ(thumbs[0].eventTypes, (std::vector<int32_t>{2}));
  ASSERT_EQ(thumbs[0].images.size(), 1u);
  // The key is handed on in its Base64 form, unlike in the replay detail reader, which decodes it.
  // A caller has to decode it before use.
  EXPECT_EQ(thumbs[0].images[0].key, "a2V5");
  // With a nonzero errorCode the reader returns that code itself, not a plain -1.
  EXPECT_EQ(
      cloud_->OnGetCloudEventThumbnail(Feed("cloudEventThumbnail", R"({"errorCode":-20002,"result":{}})"), &thumbs),
      -20002);

  int32_t user = -1;
  std::vector<ChannelVideo_s> spans;
  // The times and types arrive as texts and are stored as numbers. The member names are spelled in
  // the test exactly as the reader looks them up, so correcting the spelling here would break the
  // match.
  EXPECT_EQ(
      cloud_->OnGetChannelVideoResult(
          Feed("get-channel-video-result",
               R"({"errorCode":0,"result":{"userId":9,"resultList":[{"startTime":"1700000000","endTime":"1700000600",)"
               R"("vedio_type":"2","fileId":"f1","time":"600","eventType":"1","vedio_types":["1","2"]}]}})"),
          &user, &spans),
      0);
  EXPECT_EQ(user, 9);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].endTime, 1700000600);
  EXPECT_EQ(spans[0].videoTypes, (std::vector<int32_t>{1, 2}));

  // The old value shows that a successful read replaces the uri, which lies two arrays deep, in
  // the first image of the first index.
  std::string uri = "old";
  EXPECT_EQ(cloud_->OnGetVideoReplayDetail(
                Feed("video/replay/detail",
                     R"({"errorCode":0,"result":{"index":[{"image":[{"uri":"https://i.example/p"}]}]}})"),
                &uri),
            0);
  EXPECT_EQ(uri, "https://i.example/p");
  // With no index there is no image to take a uri from, so the read fails.
  EXPECT_EQ(
      cloud_->OnGetVideoReplayDetail(Feed("video/replay/detail", R"({"errorCode":0,"result":{"index":[]}})"), &uri),
      -1);
}

}  // namespace
}  // namespace cloudtest
