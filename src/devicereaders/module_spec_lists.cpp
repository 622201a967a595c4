/*
 * Ties the list keys of a module summary to fields of ModuleSpec by byte offset, so that readers
 * can walk tables instead of naming fields. A bits list points to its own array of words and their
 * bits, a flag word stands alone with its field, and a version list gives the offsets of its texts
 * and their count.
 */
#include "devicereaders/internal/module_spec_lists.h"

#include "devicemodel/capability_blocks.h"

namespace devicereaders {

namespace {

#define MS_AT(field) offsetof(ModuleSpec, field)
// Fills two members at once, words and count. The argument must be a real array, as sizeof on a
// pointer would give a wrong count; kNetwork gives 2.
#define WORDS(array) array, sizeof(array) / sizeof(array[0])

const SpecWord kNetwork[] = {{"ethernet", 0x1}, {"wifi", 0x2}};
const SpecWord kNotification[] = {{"text", 0x1}, {"image", 0x2}, {"video", 0x4}};
const SpecWord kPlayback[] = {{"local", 0x1}, {"p2p", 0x2}, {"relay", 0x4}};
const SpecWord kPreview[] = {{"local", 0x1}, {"p2p", 0x2}, {"relay", 0x4}, {"local_rtsp_net_adapt", 0x8}};
const SpecWord kCodec[] = {{"h264", 0x1}, {"h265", 0x2}};
const SpecWord kAudio[] = {{"speaker", MS_AUDIO_SPEAKER}, {"microphone", MS_AUDIO_MICROPHONE}};
const SpecWord kRecordType[] = {{"timing", MS_RECORD_TIMING}, {"motion", MS_RECORD_MOTION}};
// Each word has a bit of its own, so words combine: "video" with "thumbnail" is 0x21.
const SpecWord kDownload[] = {{"video", 0x1},         {"picture", 0x2},         {"video_range", 0x4},
                              {"picture_range", 0x8}, {"condense_video", 0x10}, {"thumbnail", 0x20}};
const SpecWord kShare[] = {{"preview", 0x1}, {"playback", 0x2}, {"msg", 0x4},
                           {"voice", 0x8},   {"motor", 0x10},   {"cloud_storage", 0x20}};
const SpecWord kImage[] = {{"expose", MS_IMAGE_EXPOSE},
                           {"clear_licence", MS_IMAGE_CLEAR_LICENCE},
                           {"supplement_lamp", MS_IMAGE_SUPPLEMENT_LAMP},
                           {"smart_white_lamp", MS_IMAGE_SMART_WHITE_LAMP},
                           {"main_scene_mode", 0x10}};
// Shared by msg_alarm_list and msg_alarm_separate_list, so a word added here is known to both.
const SpecWord kAlarm[] = {{"sound", MS_ALARM_SOUND}, {"light", MS_ALARM_LIGHT}};

}  // namespace

// The size comes from the header: a surplus row fails to compile, but a missing one leaves a
// zeroed entry with a null key. Change the constant together with the rows.
const SpecBitsList kSpecBitsLists[kSpecBitsListCount] = {
    {"network", MS_AT(network), WORDS(kNetwork)},
    {"event_notification", MS_AT(event_notification), WORDS(kNotification)},
    {"playback", MS_AT(playback), WORDS(kPlayback)},
    {"preview", MS_AT(preview), WORDS(kPreview)},
    {"video_codec", MS_AT(video_codec), WORDS(kCodec)},
    {"audio", MS_AT(audio), WORDS(kAudio)},
    {"record_type", MS_AT(record_type), WORDS(kRecordType)},
    {"download", MS_AT(download), WORDS(kDownload)},
    {"device_share", MS_AT(device_share), WORDS(kShare)},
    {"image_list", MS_AT(image_list), WORDS(kImage)},
    {"msg_alarm_list", MS_AT(msg_alarm_list), WORDS(kAlarm)},
    {"msg_alarm_separate_list", MS_AT(msg_alarm_separate_list), WORDS(kAlarm)},
};

// Rows of one key stand together, in the key order the header states; put a new word inside its
// key's group.
const SpecFlagWord kSpecFlagWords[kSpecFlagWordCount] = {
    {"events", "motion", MS_AT(event_motion)},
    {"events", "tamper", MS_AT(event_tamper)},
    {"ai_enhance_range", "traditional_enhance", MS_AT(ai_traditional_enhance)},
    {"ai_enhance_range", "face_enhance", MS_AT(ai_face_enhance)},
    {"ai_enhance_range", "people_gallery", MS_AT(ai_people_gallery)},
};

const SpecVersionList kSpecVersionLists[kSpecVersionListCount] = {
    {"streaming_support_versions", MS_AT(streaming_support_versions), MS_AT(streaming_version_count)},
    {"relay_support_versions", MS_AT(relay_support_versions), MS_AT(relay_version_count)},
    {"p2p_support_versions", MS_AT(p2p_support_versions), MS_AT(p2p_version_count)},
};

}  // namespace devicereaders
