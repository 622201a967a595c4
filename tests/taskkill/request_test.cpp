// The taskkill command line, and which processes a request chooses from a
// list of running ones.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "taskkill/taskkill_request.h"
#include "taskkill/taskkill_targets.h"

using taskkill::ProcessEntry;
using taskkill::TargetRule;
using taskkill::TaskkillRequest;

namespace {

// Puts a program name in front, since the parser takes the whole argument vector the way main
// receives it. The words come by value, so the insertion leaves the rows of the case table as they
// were.
bool Parse(std::vector<const char*> words, TaskkillRequest* out) {
  words.insert(words.begin(), "taskkill");
  return taskkill::ParseTaskkillArgs(static_cast<int>(words.size()), words.data(), out);
}

}  // namespace

// The rows fix these rules: a switch may start with a slash or a dash and be in either case, /IM
// may come several times and keeps its order, while a second /F or /T, an empty or absent image
// name, an unknown switch or a bare word refuses the whole line.
TEST(taskkill_Request, ReadsSwitchesAsTaskkillDoes) {
  struct Case {
    std::vector<const char*> words;
    // When this is false the remaining fields are only placeholders; the loop goes on to the next
    // row before it would compare them.
    bool ok;
    QStringList images;
    bool force, tree;
  } cases[] = {
      {{"/F", "/IM", "wardline", "/T"}, true, {"wardline"}, true, true},
      // The name the uninstaller hands over holds blanks: one argument, kept whole.
      {{"/IM", "Omnel Config Tool.exe"}, true, {"Omnel Config Tool.exe"}, false, false},
      {{"-t", "/im", "a", "-IM", "b", "/f"}, true, {"a", "b"}, true, true},
      {{}, false, {}, false, false},
      {{"/F", "/T"}, false, {}, false, false},
      {{"/F", "/IM"}, false, {}, false, false},
      {{"/IM", ""}, false, {}, false, false},
      {{"/F", "/F", "/IM", "a"}, false, {}, false, false},
      {{"/T", "/IM", "a", "/t"}, false, {}, false, false},
      {{"/PID", "12", "/IM", "a"}, false, {}, false, false},
      {{"/IM", "a", "b"}, false, {}, false, false},
      {{"IM", "a"}, false, {}, false, false},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const char* w : c.words) what += std::string("[") + w + "]";
    // A fresh request for each row, so that no image or flag of an earlier row carries over.
    TaskkillRequest r;
    ASSERT_EQ(Parse(c.words, &r), c.ok) << what;
    if (!c.ok) continue;
    EXPECT_EQ(r.images, c.images) << what;
    EXPECT_EQ(r.force, c.force) << what;
    EXPECT_EQ(r.tree, c.tree) << what;
    EXPECT_FALSE(r.help);
  }
  // Help needs no image name: this line is accepted with /? alone, whereas the empty line above is
  // refused.
  TaskkillRequest help;
  ASSERT_TRUE(Parse({"/?"}, &help));
  EXPECT_TRUE(help.help);
}

// Three groups matter here: 100 starts 101, which starts 102; 500 starts 400, which starts 401;
// and 500 also starts 501, which starts 502. Everything in the last two groups is spared as long
// as 500 is given as the caller's parent.
TEST(taskkill_Targets, NamesTreesRootAndTheSparedCaller) {
  // pid, parent, executable, short name. 400 is taskkill itself, 500 the
  // process that started it (named like the program); 401 and 502 descend from
  // them and are named like the program too.
  const std::vector<ProcessEntry> procs = {
      {1, 0, "/sbin/init", "init"},
      {100, 1, "/opt/app/wardline", "wardline"},
      {101, 100, "/opt/app/H5/cefclientbasic.bin", "cefclientbasic."},
      {102, 101, "/usr/bin/sh", "sh"},
      {200, 1, "/other/WARDLINE", "WARDLINE"},
      {300, 1, "", "wardline"},
      {400, 500, "/opt/system/taskkill.exe", "taskkill.exe"},
      {401, 400, "/opt/app/wardline", "wardline"},
      {500, 1, "/opt/app/wardline", "wardline"},
      {501, 500, "/usr/bin/sleep", "sleep"},
      {502, 501, "/opt/app/wardline", "wardline"},
      {600, 1, "/opt/app/wardline.bin", "wardline.bin"},
      {700, 1, "", "verylongprogram"},
      {800, 1, "/opt/application/wardline", "wardline"},
      {900, 1, "/usr/bin/sleep", "sleep"},
  };
  struct Case {
    const char* what;
    QStringList images;
    bool tree;
    // Limits which processes a name can find, not where the tree may go: 102 runs /usr/bin/sh and
    // is still chosen below /opt/app, as a grandchild of 100. Process 300 has no executable path
    // and so is not found inside a root.
    QString root;
    // Pids chosen earlier. The walk still passes through them, which is how 102 is reached when
    // 100 and 101 are already in the set.
    std::set<int32_t> seen;
    // A vector, because the order counts: named processes come in the order of the process list,
    // not of the images (600 before 900 although sleep is asked for first), and their descendants
    // follow.
    std::vector<int32_t> expect;
  } cases[] = {
      {"by name without regard to case, the short name standing in; never the caller's parent nor what "
       "descends from it or from the caller",
       {"wardline"},
       false,
       "",
       {},
       {100, 200, 300, 800}},
      {"the tree: children and theirs, after the named ones; not through the spared parent",
       {"Wardline"},
       true,
       "",
       {},
       {100, 200, 300, 800, 101, 102}},
      {"inside a root only programs run from it, found by their executable",
       {"wardline"},
       true,
       "/opt/app",
       {},
       {100, 101, 102}},
      {"a root is a folder, not a prefix of a name", {"wardline"}, false, "/opt/app", {}, {100}},
      {"what was seen before is not chosen again, but its new children are",
       {"wardline"},
       true,
       "/opt/app",
       {100, 101},
       {102}},
      {"the short name is the first fifteen characters of a long name", {"verylongprogram-x"}, false, "", {}, {700}},
      {"taskkill never chooses itself", {"taskkill.exe"}, true, "", {}, {}},
      {"an unknown name chooses nothing", {"nothing"}, true, "", {}, {}},
      {"several names; the parent's child of one of them is spared",
       {"sleep", "wardline.bin"},
       false,
       "",
       {},
       {600, 900}},
  };
  for (const Case& c : cases) {
    TargetRule rule;
    rule.images = c.images;
    rule.tree = c.tree;
    rule.root = c.root;
    rule.self = 400;
    rule.parent = 500;
    std::vector<int32_t> got;
    for (const ProcessEntry& p : taskkill::SelectTargets(procs, rule, c.seen)) got.push_back(p.pid);
    EXPECT_EQ(got, c.expect) << c.what;
  }
  // A caller whose parent has gone (pid 1 took it over) spares itself and what
  // it started, but not everything that descends from pid 1.
  TargetRule orphan;
  // Tree and root keep their defaults. Now 500 is an ordinary process and is chosen, as is 502
  // below it; 401 stays out because 400 started it.
  orphan.images = QStringList{"wardline"};
  orphan.self = 400;
  orphan.parent = 1;
  std::vector<int32_t> got;
  for (const ProcessEntry& p : taskkill::SelectTargets(procs, orphan, {})) got.push_back(p.pid);
  EXPECT_EQ(got, (std::vector<int32_t>{100, 200, 300, 500, 502, 800}));
  // A file removed since the program started keeps its name.
  EXPECT_EQ(taskkill::ExePath("/opt/app/wardline (deleted)"), "/opt/app/wardline");
}
