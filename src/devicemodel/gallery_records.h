// Records of the face comparison lists, the face gallery and the people
// gallery, as the gallery requests take them and their readers fill them.
// Plain fixed-width records owned by the caller, who zeroes them before a read.
#pragma once
#include <cstdint>

enum {
  kGalleryTextLen = 256,
  kFaceListJsonMax = 51200,  // the comparison list's JSON text, read at most
  kGalleryDateTextLen = 32,  // one date of a date list, as text
};

// One face of a comparison list (white_list_<n> / black_list_<n>).
struct HvWFaceComparisonFaceInfo_s {
  char group_sec_name[kGalleryTextLen];
  char path[kGalleryTextLen];
  char name[kGalleryTextLen];
  char age[kGalleryTextLen];
  char gender[kGalleryTextLen];
  int32_t list_number;  // n of the face's entry name
};

// The settings of one comparison group (group_info_white, group_info_black_0).
struct HvWFaceGroupInfo_s {
  char group_name[kGalleryTextLen];
  int32_t confidence;  // 1..100
  int32_t record_enabled;
  int32_t msg_push_enabled;
  int32_t light_alarm_enabled;
  int32_t sound_alarm_enabled;
  int32_t AO1_enabled;
  int32_t alarm_type;
};

// One face of the face gallery: a family face (family_face_<n>) or a strange
// face (its stranger_face_id).
struct HvWFaceInfo_s {
  int32_t face_number;
  char comment[kGalleryTextLen];
  char path[kGalleryTextLen];
  char group_section_name[kGalleryTextLen];
  int32_t video_num;
  int64_t timestamp;  // read as a 32-bit value, sign-extended
};

// One video of the face or people gallery.
struct HvWVideoClip_s {
  int64_t start_time;
  int64_t end_time;
  char thumbnail_path[kGalleryTextLen];
};

// One person of the people gallery.
struct HvWPeopleInfo_s {
  char people_id[kGalleryTextLen];
  char path[kGalleryTextLen];
  int32_t num;
  int64_t latest_time;
};

// People attributes: a search filter, and the attributes a device can tell.
// Each list holds positions in the dictionary's word list and is followed by
// its count; the sizes are those of the word lists.
struct HvWPeopleAttr_s {
  int32_t gender[2];  // male, female
  int32_t gender_count;
  int32_t hair_length[2];  // long, short
  int32_t hair_length_count;
  int32_t upper_cloth_color[10];  // black, red, pink, white, yellow, blue, grey, green, purple, brown
  int32_t upper_cloth_color_count;
  int32_t lower_cloth_color[10];
  int32_t lower_cloth_color_count;
  int32_t sleeve_length[2];  // long, short
  int32_t sleeve_length_count;
  int32_t upper_cloth_type[3];  // t_shirt, suit, other
  int32_t upper_cloth_type_count;
  int32_t lower_cloth_type[6];  // shorts, trousers, jeans, suit, skirts, other
  int32_t lower_cloth_type_count;
  int32_t accessory;
};

static_assert(sizeof(HvWFaceComparisonFaceInfo_s) == 1284, "HvWFaceComparisonFaceInfo_s size");
static_assert(sizeof(HvWFaceGroupInfo_s) == 284, "HvWFaceGroupInfo_s size");
// 4 + 3 * 256 + 4, then the 64-bit time at its natural place: 784 bytes.
static_assert(sizeof(HvWFaceInfo_s) == 784, "HvWFaceInfo_s size");
static_assert(sizeof(HvWVideoClip_s) == 272, "HvWVideoClip_s size");
static_assert(sizeof(HvWPeopleInfo_s) == 528, "HvWPeopleInfo_s size");
static_assert(sizeof(HvWPeopleAttr_s) == 43 * 4, "HvWPeopleAttr_s size");
