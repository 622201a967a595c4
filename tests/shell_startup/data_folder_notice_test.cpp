// The program's notice for a data folder it refused, as the program builds it,
// in each language it is translated into: it names what the log's reason names
// (the folder or the entry at fault, the accounts, the mode, why a group's write
// right is not the user's alone, the command to run), in the language's own
// words; other languages show the English notice.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dir_safety.h"
#include "resources/WardlineTranslator.h"
#include "shell/startup/DataFolderNotice.h"
#include "support/dir_verdict.h"
#include "support/test_application.h"

namespace {

// A table of refusal causes is turned into verdicts, and each verdict is put into words twice: by
// dataFolderRefusalText for the user and by dir_safety_explain for the log. The English notice is
// compared word for word, while the other languages are checked only for the facts, meaning paths,
// numbers and commands that no translation may change. The table is built in two parts: single
// causes written out in full, then one cause for each reason why a group's write right is not the
// user's alone. The English texts are kept by position and serve as the baseline for the later
// languages.
constexpr char kNoticeData[] = "/home/u/data/";

// One refused folder and what must be said about it. The folder is empty when the data folder
// itself is at fault; otherwise it names the folder, file or link on the way to it. Owner and mode
// belong to that faulty entry, so they are 1001 and 0755 for /home/b below another user's folder.
// The detail holds what the group reason needs, such as an account name, and is empty where there
// is nothing to add. The user who starts the program, 1000 in the texts, is not a field here.
struct NoticeCause {
  std::string name;
  int verdict;
  const char* folder;
  uint32_t owner;
  uint32_t mode;
  int group_why;
  const char* detail;
  std::vector<std::string> facts;  // what the log's reason and the notice both name
  std::string english;
};

// Builds the verdict from the table alone, without touching the file system, so the causes need
// neither other accounts nor real links on the machine that runs the test.
plat::DirSafety NoticeVerdict(const NoticeCause& c) {
  return testsupport::DirVerdict(c.verdict, c.folder, c.owner, c.mode, c.group_why, c.detail);
}

// Returns the whole table, single causes first. The order matters in one place: the test uses the
// first entry again to check the English fallback. Each new cause needs its full English text, and
// its facts must appear word for word in the log's reason and in every translation. The pointers
// in the entries refer to string literals, so they stay valid after this function returns.
std::vector<NoticeCause> NoticeCauses() {
  const std::string d = kNoticeData;
  // Some verdicts stand here twice because the notice depends on more than the verdict. A folder
  // that cannot be searched reads "belongs to user 1001" for owner 1001, but "a folder of yours"
  // with a chmod u+x command for owner 1000. In the same way, mode 0777 is given alone when the
  // group was not judged, while mode 0770 is followed by the reason, "group 1000 also has member
  // bob".
  std::vector<NoticeCause> causes = {
      {"another user's",
       plat::kDirOtherOwner,
       "",
       1001,
       0700,
       plat::kDirGroupNotJudged,
       "",
       {d, "1001", "1000", "chown 1000 '" + d + "'"},
       "The program cannot start: its data folder " + d +
           " belongs to another user, user 1001, not to user 1000 who starts the program. Please start the program as "
           "user 1001, or give the folder to user 1000 (chown 1000 '" +
           d + "'), then restart."},
      {"written by others",
       plat::kDirOpenToOthers,
       "",
       1000,
       0777,
       plat::kDirGroupNotJudged,
       "",
       {d, "0777", "chmod go-w '" + d + "'"},
       "The program cannot start: other users can write its data folder " + d +
           ", where it keeps your devices and their passwords (mode 0777). Please take the write permission of group "
           "and others away from the folder (chmod go-w '" +
           d + "') and restart."},
      {"written by a group another member is in",
       plat::kDirOpenToOthers,
       "",
       1000,
       0770,
       plat::kDirGroupOtherMember,
       "bob",
       {d, "0770", "1000", "bob", "chmod go-w '" + d + "'"},
       "The program cannot start: other users can write its data folder " + d +
           ", where it keeps your devices and their passwords (mode 0770; group 1000 also has member bob). Please "
           "take the write permission of group and others away from the folder (chmod go-w '" +
           d + "') and restart."},
      {"a file",
       plat::kDirNotAFolder,
       "",
       1000,
       0644,
       plat::kDirGroupNotJudged,
       "",
       {d},
       "The program cannot start: its data folder " + d +
           " is not a folder. Please remove or rename what stands there, then restart."},
      {"a folder on the way went away",
       plat::kDirAbsent,
       "/home/u",
       1000,
       0,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home/u"},
       "The program cannot start: /home/u went away while the program made its data folder " + d +
           ". Please make sure no other program removes it, then restart."},
      {"nothing to say more",
       plat::kDirUnreadable,
       "",
       0,
       0,
       plat::kDirGroupNotJudged,
       "",
       {d},
       "The data folder " + d +
           " cannot be written: settings, devices and logs cannot be kept. Please make the folder writable and "
           "restart."},
      {"below another user's folder",
       plat::kDirParentOtherOwner,
       "/home/b",
       1001,
       0755,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home/b", "1001", "1000"},
       "The program cannot start: /home/b, a folder above its data folder " + d +
           ", belongs to another user, user 1001, who could put a folder of their own in the data folder's place. "
           "Please keep the data folder below folders that belong to you (user 1000) or to the system administrator, "
           "then restart."},
      {"below a folder others may write",
       plat::kDirParentOpenToOthers,
       "/home",
       0,
       0777,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home", "0777", "chmod go-w '/home'", "chmod +t '/home'"},
       "The program cannot start: other users can write /home, a folder above its data folder " + d +
           ", and could put a folder of their own in the data folder's place (mode 0777). Please take the write "
           "permission of group and others away from /home (chmod go-w '/home') or make it sticky (chmod +t "
           "'/home'), then restart."},
      {"through another account's link",
       plat::kDirLinkOtherOwner,
       "/tmp/lnk",
       1001,
       0777,
       plat::kDirGroupNotJudged,
       "",
       {d, "/tmp/lnk", "1001", "1000"},
       "The program cannot start: the path of its data folder " + d +
           " runs through the link /tmp/lnk of another user, user 1001, who could point it at a folder of their own at "
           "any time. Please reach the data folder by a path without that link, or have the link replaced by one of "
           "yours (user 1000) or of the system administrator, then restart."},
      {"a link put on the way",
       plat::kDirLinkPlanted,
       "/home/u",
       1001,
       0777,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home/u", "1001"},
       "The program cannot start: while it took its data folder " + d +
           ", a link of user 1001 was put at /home/u, where it had found or made a folder a moment before. Please find "
           "out who changes the folders on the way to the data folder, then restart."},
      {"too many links",
       plat::kDirTooManyLinks,
       "/home/a",
       1000,
       0777,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home/a", "40"},
       "The program cannot start: the path of its data folder " + d +
           " runs through more than 40 links (the last at /home/a), a loop perhaps. Please point the links at the "
           "folders themselves, then restart."},
      {"a link to nothing",
       plat::kDirLinkToNothing,
       "/home/l",
       1000,
       0777,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home/l"},
       "The program cannot start: the link /home/l on the way to its data folder " + d +
           " leads to nothing. Please make the folder the link leads to, or remove the link, then restart."},
      {"a file on the way",
       plat::kDirParentNotAFolder,
       "/home/f",
       1000,
       0644,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home/f"},
       "The program cannot start: /home/f, on the way to its data folder " + d +
           ", is not a folder. Please remove or rename it, or choose another data folder, then restart."},
      {"another user's folder the user may not search",
       plat::kDirParentUnsearchable,
       "/home/b",
       1001,
       0700,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home/b", "1001", "0700", "1000"},
       "The program cannot start: /home/b, a folder above its data folder " + d +
           ", belongs to user 1001 (mode 0700), and you, user 1000, may not open it. Please keep the data folder "
           "below folders that you may open, then restart."},
      {"the user's folder the user may not search",
       plat::kDirParentUnsearchable,
       "/home/u",
       1000,
       0600,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home/u", "0600", "chmod u+x '/home/u'"},
       "The program cannot start: you, user 1000, may not open /home/u, a folder of yours above its data folder " + d +
           " (mode 0600). Please give yourself the right to open it (chmod u+x '/home/u'), then restart."},
      {"another user's folder the user may not write",
       plat::kDirParentUnwritable,
       "/opt",
       0,
       0755,
       plat::kDirGroupNotJudged,
       "",
       {d, "/opt", "0755", "1000"},
       "The program cannot start: /opt, a folder above its data folder " + d +
           ", belongs to user 0 (mode 0755), and you, user 1000, may not make folders in it. Please have its owner "
           "make the folders on the way for you, or choose another data folder, then restart."},
      {"the user's folder the user may not write",
       plat::kDirParentUnwritable,
       "/home/u",
       1000,
       0555,
       plat::kDirGroupNotJudged,
       "",
       {d, "/home/u", "0555", "chmod u+w '/home/u'"},
       "The program cannot start: you, user 1000, may not make folders in /home/u, a folder of yours above its data "
       "folder " +
           d + " (mode 0555). Please give yourself the write permission (chmod u+w '/home/u'), then restart."},
      {"the root folder",
       plat::kDirPathIsRoot,
       "",
       0,
       0755,
       plat::kDirGroupNotJudged,
       "",
       {d, "/"},
       "The program cannot start: its data folder " + d +
           " is the root folder /, which holds the whole system. Please choose a folder below it, then restart."},
      {"too long",
       plat::kDirPathTooLong,
       "",
       0,
       0,
       plat::kDirGroupNotJudged,
       "",
       {d},
       "The program cannot start: the path of its data folder " + d +
           ", with its links followed, is longer than the program or the system takes. Please choose a shorter "
           "path, then restart."},
  };
  // A folder above that its group may write, and why that group is not the
  // user's alone.
  const struct {
    // Tells the entries apart in a failure message; the loop below puts "group write: " before it.
    const char* name;
    int why;
    // What the detail holds depends on the reason: an account name, a name service entry, a place
    // in a configuration file, a service name or an error name. It is empty where the clause needs
    // only the user or group number, or neither.
    const char* detail;
    // Only what this reason adds; the facts common to all group causes come from the loop below.
    std::vector<std::string> facts;
    // The part of the English notice that follows the mode inside the brackets.
    const char* clause;
  } groups[] = {
      {"not the primary group",
       plat::kDirGroupNotPrimary,
       "",
       {"1000"},
       "group 1000 is not the primary group of user 1000"},
      {"another account's primary group",
       plat::kDirGroupSharedPrimary,
       "bob",
       {"1000", "bob"},
       "group 1000 is also the primary group of bob"},
      {"another member", plat::kDirGroupOtherMember, "bob", {"1000", "bob"}, "group 1000 also has member bob"},
      {"the user's name shared",
       plat::kDirGroupNameShared,
       "alice",
       {"1000", "alice"},
       "group 1000 lists the name alice, which another account has too"},
      {"no line of the group", plat::kDirGroupNoLine, "", {"1000"}, "the group list has no line of group 1000"},
      {"the user not listed",
       plat::kDirGroupUserUnlisted,
       "",
       {"1000"},
       "the account list lacks user 1000, so it may not hold every account"},
      {"a source that does not list its entries",
       plat::kDirGroupSourceNotWhole,
       "group: ldap",
       {"ldap", "group"},
       "the name service names \"ldap\" for group, which does not list all its entries"},
      {"the configuration unread",
       plat::kDirGroupConfigUnread,
       "/etc/nsswitch.conf line 3",
       {"/etc/nsswitch.conf line 3"},
       "the name service's configuration cannot be read as the C library reads it: /etc/nsswitch.conf line 3"},
      {"a user-database service that does not list its records",
       plat::kDirGroupUserDbNotWhole,
       "io.systemd.Machine",
       {"io.systemd.Machine", "systemd"},
       "the user-database service io.systemd.Machine behind systemd does not list its records"},
      {"a list unread", plat::kDirGroupListUnread, "EIO", {"EIO"}, "the account or group list could not be read: EIO"},
      {"an ACL", plat::kDirGroupAcl, "", {"ACL"}, "its access ACL names other users or groups, or is not understood"},
      {"the user's own account unread",
       plat::kDirGroupOwnUnread,
       "",
       {"1000"},
       "the account of user 1000 could not be read"},
  };
  for (const auto& g : groups) {
    // These hold for every group reason. In mode 0775 the group may write and others may not, so
    // the group alone is the cause. Both commands are expected because the fault lies in a folder
    // above: the sticky bit also stops other members from renaming or removing the user's folder
    // there. For the data folder itself the notice offers only chmod go-w.
    std::vector<std::string> facts = {d, "/home/u", "0775", "chmod go-w '/home/u'", "chmod +t '/home/u'"};
    facts.insert(facts.end(), g.facts.begin(), g.facts.end());
    // Verdict, folder, owner and mode are the same for every reason, so the texts differ only in
    // the clause. For "another member" the brackets read "(mode 0775; group 1000 also has member
    // bob)".
    causes.push_back({std::string("group write: ") + g.name, plat::kDirParentOpenToOthers, "/home/u", 1000, 0775, g.why,
                      g.detail, facts,
                      "The program cannot start: other users can write /home/u, a folder above its data folder " + d +
                          ", and could put a folder of their own in the data folder's place (mode 0775; " + g.clause +
                          "). Please take the write permission of group and others away from /home/u (chmod go-w "
                          "'/home/u') or make it sticky (chmod +t '/home/u'), then restart."});
  }
  return causes;
}

// Goes through the causes once in English, comparing the notice and the log, then once for each
// translated language, and last tries a language without a translation. The translator is changed
// between the passes, so every notice must be built after the language is installed; a text kept
// from an earlier pass stays in that pass's language.
TEST(DataFolderNotice, SaysWhatTheLogSaysInEveryTranslatedLanguage) {
  testsupport::EnsureTestApplication("shell_startup_tests");
  WardlineTranslator translator;
  const std::vector<NoticeCause> causes = NoticeCauses();
  // English comes first because its texts are what the later passes compare against.
  ASSERT_TRUE(translator.install("en"));
  // Filled in the order of causes, so english[i] belongs to causes[i].
  std::vector<QString> english;
  for (const NoticeCause& c : causes) {
    SCOPED_TRACE(c.name);
    const plat::DirSafety found = NoticeVerdict(c);
    english.push_back(dataFolderRefusalText(kNoticeData, found));
    // Compares the full text, so a change of wording, spacing or quoting in the notice has to be
    // made in the table too.
    EXPECT_EQ(english.back().toStdString(), c.english);
    // The facts are the log's too.
    char why[2048];
    // The log's reason is written for the same verdict as the notice. It is copied into a string
    // here, so the search below does not depend on the buffer.
    const std::string log = plat::dir_safety_explain(kNoticeData, found, why, sizeof why);
    // This catches a fact that the notice gives but the log leaves out, for example the account
    // name bob or the mode 0770.
    for (const std::string& fact : c.facts) EXPECT_NE(log.find(fact), std::string::npos) << fact << " in " << log;
  }
  for (const char* code : {"ge", "ch"}) {
    ASSERT_TRUE(translator.install(code)) << code;
    for (size_t i = 0; i < causes.size(); ++i) {
      const NoticeCause& c = causes[i];
      // The inner brackets are needed: they make a std::string first, to which the plain character
      // pointer can be added. Without them, two character pointers would be added, which does not
      // compile.
      SCOPED_TRACE(code + (": " + c.name));
      const QString text = dataFolderRefusalText(kNoticeData, NoticeVerdict(c));
      // A text equal to the English one would mean that this cause has no translation and fell
      // back.
      EXPECT_NE(text, english[i]);
      // The text keys begin with IPCAPP_, so this finds a key shown in place of its text.
      EXPECT_FALSE(text.contains("IPCAPP_")) << text.toStdString();
      // A "%1" or similar left in the text means that a placeholder got no value, for instance
      // when a translation uses a number that is never filled in.
      EXPECT_FALSE(text.contains(QRegularExpression("%\\d"))) << text.toStdString();
      for (const std::string& fact : c.facts) {
        // Numbers, paths and commands must stand unchanged in the translation. The command chmod
        // go-w '/home/u' has to be fit for copying in any language, quotes included.
        EXPECT_TRUE(text.contains(QString::fromStdString(fact))) << fact << " in " << text.toStdString();
      }
    }
  }
  // A language not translated yet shows the English notice.
  ASSERT_TRUE(translator.install("fr"));
  // Installing "fr" succeeds although the notice has no text in it, so the fallback works for each
  // text and not for the language as a whole. One cause is enough to show it.
  EXPECT_EQ(dataFolderRefusalText(kNoticeData, NoticeVerdict(causes[0])), english[0]);
  // Takes the translator out again, so that tests which run later in the same process do not
  // inherit its language.
  translator.remove();
}

}  // namespace
