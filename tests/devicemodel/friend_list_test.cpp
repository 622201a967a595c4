/*
 * Checks the friend list and the message cache through their public calls, with each test building
 * its own objects. Friends are added one at a time or as a page of cloud records, and the order is
 * read back as the text an entry sorts by, its alias or else its account. The cache test feeds
 * database-style rows to message_cache_add_row and inspects the list it builds, grouped by device
 * and channel, with the resource text split into names.
 */
#include "devicemodel/friend_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devicemodel/message_cache.h"
#include "util/bounded_copy.h"

namespace {

// Copies each key into a string, so the result stays usable after the context changes or frees its
// entries.
std::vector<std::string> friend_keys(IPCFriendListContext* ctx) {
  std::vector<IPCFriendInfo*> all;
  ctx->GetFriends(&all);
  std::vector<std::string> out;
  for (const IPCFriendInfo* f : all) out.push_back(f->Key());
  return out;
}

IPCCloudFriend cloud_friend(const char* mobile, const char* mail, const char* alias) {
  IPCCloudFriend r{};
  str_copy_field(r.mobile, mobile);
  str_copy_field(r.mail, mail);
  str_copy_field(r.alias, alias);
  return r;
}

TEST(store_rows_misc_FriendList, OrderedByAliasElseAccount) {
  IPCFriendListContext ctx;
  EXPECT_EQ(0, ctx.AddFriend("acc-b", "b"));
  EXPECT_EQ(0, ctx.AddFriend("a1", ""));
  EXPECT_EQ(0, ctx.AddFriend("acc-c", "c"));
  EXPECT_EQ((std::vector<std::string>{"a1", "b", "c"}), friend_keys(&ctx));
  // An equal key goes before the entry already there.
  EXPECT_EQ(0, ctx.AddFriend("second-b", "b"));
  EXPECT_STREQ("second-b", ctx.GetList()->get(1)->account);
  EXPECT_EQ(-1, ctx.AddFriend(nullptr, "x"));

  char alias[kFriendTextLen] = "untouched";
  // An unknown account also returns 0 and leaves the buffer alone, so only a preset buffer shows
  // the miss.
  EXPECT_EQ(0, ctx.GetAlias(alias, "nobody"));
  EXPECT_STREQ("untouched", alias);
  EXPECT_EQ(0, ctx.GetAlias(alias, "acc-c"));
  EXPECT_STREQ("c", alias);

  // A renamed entry moves to its sorted place.
  EXPECT_EQ(0, ctx.ModifyAlias("acc-c", "a0"));
  EXPECT_EQ((std::vector<std::string>{"a0", "a1", "b", "b"}), friend_keys(&ctx));
  EXPECT_EQ(0, ctx.ModifyAlias("nobody", "z"));
}

TEST(store_rows_misc_FriendList, PagesAppendThenSort) {
  IPCFriendListContext ctx;
  std::vector<IPCCloudFriend> page;
  // Names run down from 1000 and an even i leaves the mobile empty: i = 0 gives account m1000, i =
  // 1 gives 999. The appended page is therefore out of order until SortFriends runs.
  for (int i = 0; i < kCloudFriendPage; ++i) {
    const std::string n = std::to_string(1000 - i);
    page.push_back(cloud_friend(i % 2 ? n.c_str() : "", ("m" + n).c_str(), ""));
  }
  ASSERT_EQ(0, ctx.AddFriends(page.data(), static_cast<int32_t>(page.size())));
  const IPCCloudFriend last[] = {cloud_friend("", "x@y", "zed"), cloud_friend("1", "", ""), cloud_friend("2", "", "")};
  ASSERT_EQ(0, ctx.AddFriends(last, 3));
  // The 64 entries of the first page plus the 3 of the last one.
  EXPECT_EQ(67, ctx.GetList()->count());
  EXPECT_STREQ("m1000", ctx.GetList()->get(0)->account);  // mail when no mobile
  ctx.SortFriends();
  const std::vector<std::string> keys = friend_keys(&ctx);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ("zed", keys.back());
  EXPECT_EQ(-1, ctx.AddFriends(nullptr, 1));

  // Only the first of two equal accounts goes.
  IPCFriendListContext twice;
  twice.AddFriend("dup", "one");
  twice.AddFriend("dup", "two");
  EXPECT_EQ(0, twice.DeleteFriend("dup"));
  ASSERT_EQ(1, twice.GetList()->count());
  EXPECT_STREQ("two", twice.GetList()->get(0)->alias);
  EXPECT_EQ(-1, twice.Reserve(0));
  // A successful Reserve also empties the list: the entry that survived DeleteFriend is gone
  // afterwards.
  EXPECT_EQ(0, twice.Reserve(8));
  EXPECT_EQ(0, twice.GetList()->count());
}

TEST(store_rows_misc_MessageCache, ResourcesAndRowGrouping) {
  IPCCacheMessage m;
  char block[2][kCacheResourceLen] = {"a.jpg", "b.mp4"};
  // The names go in as one flat block, each starting kCacheResourceLen bytes after the one before.
  EXPECT_EQ(0, m.SetResources(&block[0][0], 2));
  EXPECT_EQ(2, m.GetResourceCount());
  EXPECT_STREQ("b.mp4", m.GetResource(1));
  EXPECT_EQ(0, m.SetResources(&block[0][0], 0));  // replaces: the old names are freed
  EXPECT_EQ(0, m.GetResourceCount());
  EXPECT_EQ(nullptr, m.GetResource(0));

  IPCMessageCacheList list;
  struct Row {
    const char* device;
    const char* channel;
    const char* time;
    const char* resources;
  } rows[] = {{"A", "1", "100", "x.jpg#y.jpg#"},
              {"A", "1", "101", "only"},
              {"B", "2", "102", "1#2#3#4#5#6#7#8#9#10"},
              {"A", "3", "103", "one two#"}};
  for (const Row& r : rows) {
    const char* names[] = {"ID", "DeviceID", "ChannelNum", "DevTime", "Resources"};
    const char* values[] = {"9", r.device, r.channel, r.time, r.resources};
    ASSERT_EQ(0, message_cache_add_row(&list, 5, const_cast<char**>(values), const_cast<char**>(names)));
  }
  // Four rows make three entries because device and channel together form the key: both A/1 rows
  // share one, while A/3 gets its own.
  ASSERT_EQ(3, list.count());
  EXPECT_STREQ("A", list.get(0)->DeviceID);
  EXPECT_EQ(2, list.get(0)->messages.count());
  EXPECT_EQ(2, list.get(0)->messages.get(0)->GetResourceCount());  // the final empty piece dropped
  EXPECT_EQ(101, list.get(0)->messages.get(1)->time);
  EXPECT_EQ(kCacheResourceMax, list.get(1)->messages.get(0)->GetResourceCount());  // at most 8
  EXPECT_EQ(3, list.get(2)->channel);
  EXPECT_STREQ("one", list.get(2)->messages.get(0)->GetResource(0));  // up to the first blank
}

}  // namespace
