// The context's peeks of the face and people gallery lists against the device
// stand-in: a real request, its scripted reply read with the list's reader and
// handed out; a list sent in another form hands out nothing and fails; a list
// left out is empty; rows beyond what a peek reads are cut before anything is
// sized by them. And the gallery tasks that call them from their response step.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device_task_fixture.h"
#include "devicetasks/gallery_task_host.h"
#include "devicetasks/gallery_tasks.h"

namespace devtasks_test {
namespace {

// What the peeks hand out, one field per kind of output.
struct Outputs {
  // Used by both the family and the strange face cases. A successful table peek replaces what is
  // here and does not append to it.
  std::vector<HvWFaceInfo_s> faces;
  HvWFaceInfo_s face{};
  GalleryFaceMedia media;
  HvWPeopleAttr_s attr{};
  std::vector<HvWPeopleInfo_s> people;
  GalleryDates dates;
};

using Peek = std::function<int(IPCAppContext*, int32_t*, IPCDevice*, int32_t, Outputs*)>;

// One row carries a case through the tests below: send posts the real request, peek reads the
// scripted reply by the request's id, and check looks at what came out.
struct GalleryPeekCase {
  const char* name;
  const char* module;
  const char* section;  // the list's section (the hostile replies replace it)
  std::string body;     // a good reply's module body
  ReplySend send;
  Peek peek;
  // Run for good replies alone. An ASSERT inside it returns from the lambda, not from the test, so
  // the loop still goes on to the next case.
  std::function<void(const Outputs&)> check;
};

// The order of the rows matters: AListLeftOutIsEmpty picks rows 0, 1 and 6 by index, so a row put
// in before those has to be followed by new indexes there.
std::vector<GalleryPeekCase> GalleryPeekCases() {
  return {
      {"family faces", "face_gallery", "family_face",
       R"({"family_face":[{"family_face_3":{"path":"f3.jpg","comment":"Ann"}},)"
       R"({"family_face_7":{"path":"f7.jpg","video_num":"2"}}]})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetFamilyFaces(0, 0, q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id, Outputs* o) {
         return x->PeekFamilyFaces(e, d, id, &o->faces);
       },
       [](const Outputs& o) {
         ASSERT_EQ(2u, o.faces.size());
         // The reply has no number field for a family face. The 3 is taken from the key
         // "family_face_3" that wraps the entry.
         EXPECT_EQ(3, o.faces[0].face_number);
         EXPECT_STREQ("Ann", o.faces[0].comment);
         EXPECT_EQ(7, o.faces[1].face_number);
         // The device sends numbers as text, so "2" has to arrive as the integer 2.
         EXPECT_EQ(2, o.faces[1].video_num);
       }},
      {"strange faces", "face_gallery", "strange_face",
       R"({"strange_face":[{"strange_face_1":{"stranger_face_id":"42","path":"s42.jpg"}}]})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetStrangeFaces(0, 0, q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id, Outputs* o) {
         return x->PeekStrangeFaces(e, d, id, &o->faces);
       },
       [](const Outputs& o) {
         ASSERT_EQ(1u, o.faces.size());
         // A strange face is numbered by its stranger_face_id, 42 here, and not by the 1 at the
         // end of its key "strange_face_1".
         EXPECT_EQ(42, o.faces[0].face_number);
         EXPECT_STREQ("s42.jpg", o.faces[0].path);
       }},
      {"selected family face", "face_gallery", "family_face_3",
       R"({"family_face_3":{"path":"f3.jpg","comment":"Ann"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetFamilyFace(3, q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id, Outputs* o) {
         // This 3 has to agree with the 3 in GetFamilyFace and with the section "family_face_3",
         // because the section's name includes the face number.
         return x->PeekSelectedFamilyFace(e, d, id, 3, &o->face);
       },
       [](const Outputs& o) {
         EXPECT_EQ(3, o.face.face_number);
         EXPECT_STREQ("Ann", o.face.comment);
         EXPECT_STREQ("f3.jpg", o.face.path);
       }},
      {"whole gallery videos", "face_gallery", "face_media",
       R"({"rest_num":"4","face_media":{"start_time":["100","200"],"end_time":["150","250"],)"
       R"("thumbnail_path":["t1","t2"],"face_list":["family_face_2","15"],"face_path":["p2","p15"]}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetFaceVideoList(0, 0, 0, 0, q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id, Outputs* o) {
         return x->PeekFaceVideoList(e, d, id, &o->media);
       },
       [](const Outputs& o) {
         ASSERT_EQ(2u, o.media.clips.size());
         // Clips are put together from parallel arrays by index: clip 1 takes 200 from start_time,
         // 250 from end_time and "t2" from thumbnail_path.
         EXPECT_EQ(200, o.media.clips[1].start_time);
         EXPECT_STREQ("t2", o.media.clips[1].thumbnail_path);
         // rest_num stands beside face_media in the module body, not inside it, so it is read from
         // one level up.
         EXPECT_EQ(4, o.media.rest);
         // The one face_list is split in two by the form of its entries: "family_face_2" becomes
         // family face 2, and the bare "15" becomes strange face 15.
         ASSERT_EQ(1u, o.media.family.size());
         EXPECT_EQ(2, o.media.family[0].face_number);
         ASSERT_EQ(1u, o.media.strange.size());
         EXPECT_EQ(15, o.media.strange[0].face_number);
       }},
      {"one face's videos", "face_gallery", "face_media",
       R"({"face_media":{"start_time":["300"],"end_time":["350"],"thumbnail_path":["t3"]}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetFaceVideoListOfFace(1, 2, 0, 0, 0, 0, q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id, Outputs* o) {
         return x->PeekFaceVideoListOfFace(e, d, id, &o->media);
       },
       [](const Outputs& o) {
         ASSERT_EQ(1u, o.media.clips.size());
         EXPECT_EQ(350, o.media.clips[0].end_time);
         // A reply about one face has no face_list, and that leaves both face lists empty without
         // making the peek fail.
         EXPECT_TRUE(o.media.family.empty());
         EXPECT_TRUE(o.media.strange.empty());
       }},
      {"people attributes", "people_gallery", "people_attr_capability",
       R"({"people_attr_capability":{"gender":["male","female"],"upper_cloth_color":["red","brown"],)"
       R"("hair_length":[],"sleeve_length":["short"],"upper_cloth_type":["suit"],"lower_cloth_type":["jeans"],)"
       R"("lower_cloth_color":["grey"],"accessory":"1"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetPeopleAttrCapability(q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id, Outputs* o) {
         return x->PeekPeopleAttrCapability(e, d, id, &o->attr);
       },
       [](const Outputs& o) {
         EXPECT_EQ(2, o.attr.gender_count);
         EXPECT_EQ(2, o.attr.upper_cloth_color_count);
         // Colour names are turned into numeric codes: "brown", the second name in the reply,
         // comes out as 9 at index 1.
         EXPECT_EQ(9, o.attr.upper_cloth_color[1]);
         EXPECT_EQ(1, o.attr.accessory);
       }},
      {"people list", "people_gallery", "people_list",
       R"({"people_list":[{"people_list_1":{"people_id":"p1","path":"x1","num":"3",)"
       R"("latest_time":"4102444800"}}]})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetPeopleListByAttr(nullptr, 0, 0, -1, 0, q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id, Outputs* o) {
         return x->PeekPeopleList(e, d, id, &o->people);
       },
       [](const Outputs& o) {
         ASSERT_EQ(1u, o.people.size());
         EXPECT_STREQ("p1", o.people[0].people_id);
         EXPECT_EQ(3, o.people[0].num);
         // 4102444800 is above 2147483647, the largest signed 32-bit value, so a time narrowed to
         // int32_t on the way would fail here.
         EXPECT_EQ(4102444800LL, o.people[0].latest_time);
       }},
      {"people dates", "people_gallery", "date_list",
       R"({"date_list":{"date":["20261201","20261203"],"total_num":"2","rest_num":"0"}})",
       [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetDateByPeopleDetected(0, 0, -1, 0, q, t); },
       [](IPCAppContext* x, int32_t* e, IPCDevice* d, int32_t id, Outputs* o) {
         return x->PeekPeopleDates(e, d, id, &o->dates);
       },
       [](const Outputs& o) {
         ASSERT_EQ(2u, o.dates.dates.size());
         // Dates stay text in the device's own yyyymmdd form, while total_num beside them becomes
         // a number.
         EXPECT_EQ("20261203", o.dates.dates[1]);
         EXPECT_EQ(2, o.dates.total);
       }},
  };
}

class gallery_peeks : public OpenCameraRig {
 protected:
  void SetUp() override {
    OpenCameraRig::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so without this check
    // the set-up would go on with a rig that isn't ready.
    if (HasFatalFailure()) return;
    // The peeks take the device record itself, not a key, so its pointer is kept here and used
    // after this callback has returned.
    WithDevice(1, kLocal, [&](IPCDevice* d) { record_ = d; });
  }

  IPCDevice* record_ = nullptr;
};

TEST_F(gallery_peeks, EachPeekHandsOutItsList) {
  for (const GalleryPeekCase& c : GalleryPeekCases()) {
    SCOPED_TRACE(c.name);
    const int32_t id = Scripted(c.module, c.body, c.send);
    // Stops the whole test, since a peek has no reply to look up without a request id.
    ASSERT_GT(id, 0);
    Outputs out;
    // Starts at a value that is neither success nor a result expected here, so the 0 below proves
    // that the peek wrote it.
    int32_t error = -7;
    EXPECT_EQ(0, c.peek(&ctx, &error, record_, id, &out));
    EXPECT_EQ(0, error);
    c.check(out);
  }
}

// Eight cases in three wrong forms make 24 replies. They are valid JSON, so it is the shape of the
// list that fails and not the parsing.
TEST_F(gallery_peeks, AListInAnotherFormFailsAndHandsOutNothing) {
  for (const GalleryPeekCase& c : GalleryPeekCases()) {
    for (const char* form : {"7", "[1,2]", "\"x\""}) {
      SCOPED_TRACE(std::string(c.name) + " as " + form);
      // For the people list and the form 7 this builds {"people_list":7}.
      const int32_t id = Scripted(c.module, std::string(R"({")") + c.section + R"(":)" + form + "}", c.send);
      ASSERT_GT(id, 0);
      Outputs out;
      // Marks every kind of output, not just the one the case fills, so a peek that writes to the
      // wrong output before failing is noticed too.
      out.faces.resize(1);
      out.face.face_number = -3;
      out.media.rest = -3;
      out.attr.accessory = -3;
      out.people.resize(1);
      out.dates.total = -3;
      // Starts at 0, unlike in the good case, so a nonzero value afterwards must come from the
      // peek.
      int32_t error = 0;
      EXPECT_EQ(HV_RESULT_FAILED, c.peek(&ctx, &error, record_, id, &out));
      EXPECT_NE(0, error);
      EXPECT_EQ(1u, out.faces.size());
      EXPECT_EQ(-3, out.face.face_number);
      EXPECT_EQ(-3, out.media.rest);
      EXPECT_EQ(-3, out.attr.accessory);
      EXPECT_EQ(1u, out.people.size());
      EXPECT_EQ(-3, out.dates.total);
    }
  }
}

TEST_F(gallery_peeks, AListLeftOutIsEmpty) {
  const std::vector<GalleryPeekCase> all = GalleryPeekCases();
  // The tables: family faces, strange faces, people list.
  for (size_t i : {0u, 1u, 6u}) {
    const GalleryPeekCase& c = all[i];
    SCOPED_TRACE(c.name);
    // The module is there but its list is not. That counts as success with no rows, unlike a list
    // in the wrong form.
    const int32_t id = Scripted(c.module, "{}", c.send);
    ASSERT_GT(id, 0);
    Outputs out;
    // Old rows are put in first, so that empty vectors afterwards show they were cleared and not
    // merely left alone.
    out.faces.resize(3);
    out.people.resize(3);
    int32_t error = -7;
    EXPECT_EQ(0, c.peek(&ctx, &error, record_, id, &out));
    EXPECT_EQ(0, error);
    // Row 6 is the people list; the other two rows fill faces.
    EXPECT_TRUE(i == 6 ? out.people.empty() : out.faces.empty());
  }
}

TEST_F(gallery_peeks, RowsBeyondWhatAPeekReadsAreCut) {
  std::string rows;
  // Makes five rows more than the limit and numbers them from 1, so row n holds "pn" and the last
  // one kept can be told by its id.
  for (int i = 1; i <= kGalleryPeekRowsMax + 5; ++i) {
    rows += std::string(i > 1 ? "," : "") + R"({"people_list_)" + std::to_string(i) + R"(":{"people_id":"p)" +
            std::to_string(i) + R"(","path":"x","num":"1","latest_time":"1"}})";
  }
  const int32_t id = Scripted(
      "people_gallery", R"({"people_list":[)" + rows + "]}",
      [](HVWCOMMHLIPC* c, msgq* q, IpcRequestTarget t) { return c->GetPeopleListByAttr(nullptr, 0, 0, -1, 0, q, t); });
  ASSERT_GT(id, 0);
  std::vector<HvWPeopleInfo_s> people;
  int32_t error = -7;
  EXPECT_EQ(0, ctx.PeekPeopleList(&error, record_, id, &people));
  // Too many rows are no error: the result and the error code stay 0 and the rest is dropped.
  ASSERT_EQ(static_cast<size_t>(kGalleryPeekRowsMax), people.size());
  // The first 1000 rows are the ones kept. The id is written out, so a change of
  // kGalleryPeekRowsMax needs a change here.
  EXPECT_STREQ("p1000", people.back().people_id);
}

// ---------------------------------------------------------------- the tasks that call them

TEST_F(gallery_peeks, TheFaceEventTaskReadsItsReplyThroughThePeek) {
  // These replies are whole device answers with their error_code, where the table above gives just
  // the module's body.
  const struct {
    const char* name;
    int32_t whole_gallery;
    std::string reply;
    int32_t expected;
  } cases[] = {
      {"whole gallery", 1,
       R"({"error_code":0,"face_gallery":{"face_media":{"start_time":["1"],"end_time":["2"],)"
       R"("thumbnail_path":["t"],"face_list":["family_face_1"],"face_path":["p"]}}})",
       0},
      {"one face", 0,
       R"({"error_code":0,"face_gallery":{"face_media":{"start_time":["1"],"end_time":["2"],"thumbnail_path":["t"]}}})",
       0},
      {"whole gallery, videos as a number", 1, R"({"error_code":0,"face_gallery":{"face_media":7}})", HV_RESULT_FAILED},
      {"one face, videos as a list of numbers", 0, R"({"error_code":0,"face_gallery":{"face_media":[1,2]}})",
       HV_RESULT_FAILED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device.ScriptReply("face_gallery", c.reply);
    std::vector<std::string> bodies;
    const HVMESSAGE m = PostAndWait(
        [&](int32_t* id) {
          auto* task = new IPCAPPGetFaceGalleryFaceEventTask(id, &ctx, key_);
          // With whole_gallery at 0 the 5 is sent as family_face_5; with 1 no such face is named.
          // The two times are 3600 seconds apart.
          task->Fill(c.whole_gallery, 1, 5, 1700000000, 1700003600);
          return ctx.PostTask(task, 0);
        },
        &bodies);
    // The device reports error_code 0 in all four replies, so a failure here comes from the peek's
    // result reaching the message.
    EXPECT_EQ(c.expected, m.code);
    ASSERT_EQ(1u, bodies.size());
    EXPECT_NE(std::string::npos, bodies[0].find("get_face_video_list")) << bodies[0];
    // Compares two truths: the face must be named when one face is asked for, and must be missing
    // when the whole gallery is.
    EXPECT_EQ(c.whole_gallery == 0, bodies[0].find("family_face_5") != std::string::npos) << bodies[0];
  }
}

}  // namespace
}  // namespace devtasks_test
