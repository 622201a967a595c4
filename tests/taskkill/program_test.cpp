// The taskkill program on real processes: chains of probes started from a
// sandbox root (only programs run from inside it are found by name there), the
// program laid out in the root's system folder as the uninstaller finds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/probe_process.h"
#include "support/setup_sandbox.h"
#include "support/setup_system.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testsupport::ProbeProcess;

class taskkill_Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::LayOutSystem(box));
    ASSERT_TRUE(fs::is_regular_file(taskkill));
  }
  // A copy of the probe at <root>/bin/<name>, its path.
  std::string Probe(const std::string& name, const std::string& folder = "") {
    const fs::path path = (folder.empty() ? box.At("/bin") : folder) + "/" + name;
    fs::create_directories(path.parent_path());
    // Made once: a chain ended a moment ago may still hold the file open.
    if (!fs::exists(path)) fs::copy_file(TASKKILL_PROBE_PATH, path);
    return path.string();
  }
  // Runs the laid-out taskkill with args; its exit code (-1 when it did not
  // end), its output in *out. A probe of its own starts it: taskkill never
  // chooses what descends from the process that started it, and the chains
  // here descend from the test.
  int Taskkill(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::vector<std::string> argv = {Probe("tkstarter"), "run", taskkill};
    argv.insert(argv.end(), args.begin(), args.end());
    ProbeProcess run(argv);
    std::string text;
    int code = -1;
    for (std::string line = run.ReadLine(); !line.empty(); line = run.ReadLine()) {
      if (line.rfind("exit ", 0) == 0) {
        code = std::stoi(line.substr(5));
        break;
      }
      text += line + "\n";
    }
    if (out != nullptr) *out = text;
    return code;
  }

  // Made before the sandbox, which points the temporary folder into its root.
  testsupport::TempDir outside_root{"taskkill-elsewhere"};
  testsupport::SetupSandbox box;
  const std::string taskkill = testsupport::SystemTaskkill(box);
};

TEST_F(taskkill_Program, ExitCodesOfBadArgumentsAndUnknownNames) {
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{}, 1},
      {{"/F", "/T"}, 1},
      {{"/F", "/IM"}, 1},
      {{"/Q", "/IM", "x"}, 1},
      {{"/F", "/IM", "no-such-program", "/T"}, 128},
      // Its own name finds only itself, which it never ends.
      {{"/F", "/IM", "TASKKILL.EXE"}, 128},
      {{"/?"}, 0},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += "[" + a + "]";
    EXPECT_EQ(Taskkill(c.args), c.code) << what;
  }
}

TEST_F(taskkill_Program, TreeForceAndTheRequestToEnd) {
  // A chain of three: the named one, its child and its grandchild, each under
  // a name of its own. Each row starts a fresh chain and runs one taskkill.
  struct Case {
    const char* mode;  // how the chain answers a request to end
    std::vector<std::string> args;
    std::vector<bool> ended;  // root, child, grandchild
    bool asked;               // each of the ended ones said it got the request
  } cases[] = {
      {"hold", {"/F", "/IM", "tkroot", "/T"}, {true, true, true}, false},
      {"hold", {"/F", "/IM", "tkroot"}, {true, false, false}, false},
      {"hold", {"/IM", "tkroot", "/T"}, {true, true, true}, false},
      {"hold", {"/IM", "tkchild", "/T"}, {false, true, true}, false},
      // Asked, not forced: a process that handles the request goes on (after
      // the hold of the tree is lifted); forced, it ends.
      {"catch", {"/IM", "tkroot", "/T"}, {false, false, false}, true},
  };
  for (const Case& c : cases) {
    std::string what = c.mode;
    for (const std::string& a : c.args) what += " " + a;
    SCOPED_TRACE(what);
    ProbeProcess chain({Probe("tkroot"), c.mode, Probe("tkchild"), c.mode, Probe("tkgrandchild"), c.mode});
    const std::vector<int> pids = chain.ReadyPids(3);
    ASSERT_EQ(pids.size(), 3u);
    std::string out;
    EXPECT_EQ(Taskkill(c.args, &out), 0) << out;
    for (size_t i = 0; i < pids.size(); ++i) {
      if (c.ended[i])
        EXPECT_TRUE(ProbeProcess::Ended(pids[i])) << i;
      else
        EXPECT_TRUE(ProbeProcess::Running(pids[i])) << i;
    }
    if (c.asked) {
      std::vector<std::string> lines;
      for (int i = 0; i < 3; ++i) lines.push_back(chain.ReadLine());
      std::sort(lines.begin(), lines.end());
      std::vector<std::string> expect;
      for (int pid : pids) expect.push_back("term " + std::to_string(pid));
      std::sort(expect.begin(), expect.end());
      EXPECT_EQ(lines, expect);
      for (int pid : pids) EXPECT_TRUE(ProbeProcess::Running(pid));
      EXPECT_EQ(Taskkill({"/F", "/T", "/IM", "tkroot"}), 0);
      for (int pid : pids) EXPECT_TRUE(ProbeProcess::Ended(pid));
    }
  }
}

TEST_F(taskkill_Program, NeverEndsTheProcessThatStartedIt) {
  // The starting process has the name asked for: taskkill finds nothing else,
  // and the process lives on to say what taskkill answered.
  ProbeProcess parent({Probe("tkparent"), "run", taskkill, "/F", "/IM", "tkparent", "/T"});
  EXPECT_EQ(parent.ReadLine(), "exit 128");
  const std::vector<int> pids = parent.ReadyPids(1);
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_TRUE(ProbeProcess::Running(pids[0]));
}

TEST_F(taskkill_Program, InsideASetupRootOnlyItsProgramsAreFound) {
  // A unique name: without a root taskkill looks at the whole machine.
  const std::string name = "tkoutside-" + std::to_string(getpid());
  ProbeProcess outside({Probe(name, outside_root.path()), "hold"});
  const std::vector<int> pids = outside.ReadyPids(1);
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_EQ(Taskkill({"/F", "/IM", name}), 128);
  EXPECT_TRUE(ProbeProcess::Running(pids[0]));
  // The machine itself (no root): found and ended.
  box.Set("OMNEL_SETUP_ROOT", "");
  EXPECT_EQ(Taskkill({"/F", "/IM", name}), 0);
  EXPECT_TRUE(ProbeProcess::Ended(pids[0]));
}
