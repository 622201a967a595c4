// The one-line reason for a folder's verdict: which folder is at fault and
// what to change, for the log and the console.
#include "platform/dir_safety.h"

#include <cstdio>
#include <string>

namespace plat {

namespace {

// Blanks inside the text stay, and a text of blanks alone gives an empty string. For " ldap " the
// first kept character is at 1 and the last at 4, so 4 - 1 + 1 = 4 characters are taken.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Why the write right of the folder's group reaches others than the user, as
// "; <reason>" for the parenthesis after the mode; empty when no group was
// judged.
std::string group_reason(const DirSafety& found) {
  const unsigned group = found.group;
  const std::string detail = found.group_detail;
  // Lets a sentence end cleanly when no detail was recorded, where a fixed ": %s" would leave a
  // dangling colon.
  const std::string colon_detail = detail.empty() ? "" : ": " + detail;
  // The detail is at most 255 characters and the longest fixed wording stays well below 160, so a
  // reason is not cut here; only the caller's buffer can cut it. A longer wording must keep within
  // that margin.
  char text[sizeof found.group_detail + 160];
  int n = -1;
  switch (found.group_why) {
    case kDirGroupNotJudged:
      // Reached when the verdict does not rest on the group: for mode 0777 the take stops at the
      // others' write bit before it looks at the group, and dir_safety_check judges no group at
      // all. The parenthesis then holds the mode alone.
      return "";
    case kDirGroupNotPrimary:
      n = std::snprintf(text, sizeof text, "group %u is not the primary group of user %u", group, found.user);
      break;
    case kDirGroupSharedPrimary:
      n = std::snprintf(text, sizeof text, "group %u is also the primary group of %s", group, detail.c_str());
      break;
    case kDirGroupOtherMember:
      n = std::snprintf(text, sizeof text, "group %u also has member %s", group, detail.c_str());
      break;
    case kDirGroupNameShared:
      n = std::snprintf(text, sizeof text, "group %u lists the name %s, which another account has too", group,
                        detail.c_str());
      break;
    case kDirGroupNoLine:
      n = std::snprintf(text, sizeof text, "the group list has no line of group %u", group);
      break;
    case kDirGroupUserUnlisted:
      // This reason is about the account list as a whole, so it names the user by number and
      // leaves out the group.
      n = std::snprintf(text, sizeof text, "the account list lacks user %u, so it may not hold every account",
                        found.user);
      break;
    case kDirGroupSourceNotWhole: {
      std::string source;
      std::string database;
      // A detail "group: ldap" is split here, so that the sentence can name "ldap" for "group"; a
      // detail without a colon leaves database empty and takes the shorter sentence.
      dir_group_source_of(found, &source, &database);
      n = database.empty()
              ? std::snprintf(text, sizeof text, "the name service names \"%s\", which does not list all its entries",
                              source.c_str())
              : std::snprintf(text, sizeof text,
                              "the name service names \"%s\" for %s, which does not list all its entries",
                              source.c_str(), database.c_str());
      break;
    }
    case kDirGroupConfigUnread:
      n = std::snprintf(text, sizeof text,
                        "the name service's configuration cannot be read as the C library reads it%s",
                        colon_detail.c_str());
      break;
    case kDirGroupUserDbNotWhole:
      n = std::snprintf(text, sizeof text, "the user-database service %s behind systemd does not list its records",
                        detail.c_str());
      break;
    case kDirGroupListUnread:
      // The detail says which list and why, so "the group list: EIO (...)" follows the fixed words
      // after a colon.
      n = std::snprintf(text, sizeof text, "the account or group list could not be read%s", colon_detail.c_str());
      break;
    case kDirGroupAcl:
      n = std::snprintf(text, sizeof text, "its access ACL names other users or groups, or is not understood");
      break;
    case kDirGroupOwnUnread:
      n = std::snprintf(text, sizeof text, "the account of user %u could not be read", found.user);
      break;
    default:
      // group_why is a plain int, so a value without a case of its own still gets a true, general
      // sentence.
      n = std::snprintf(text, sizeof text, "group %u is not the user's alone", group);
      break;
  }
  // After a failed snprintf the content of text cannot be relied on, so the reason is dropped and
  // the message goes out without it.
  return n < 0 ? "" : "; " + std::string(text);
}

}  // namespace

void dir_group_source_of(const DirSafety& found, std::string* source, std::string* database) {
  const std::string detail = found.group_detail;
  // The first colon divides the two, so any later colon stays in the source. Both outputs are
  // written on either path and must not be null.
  const size_t colon = detail.find(':');
  *source = trimmed(colon == std::string::npos ? detail : detail.substr(colon + 1));
  *database = colon == std::string::npos ? "" : trimmed(detail.substr(0, colon));
}

const char* dir_safety_explain(const char* path, const DirSafety& found, char* out, size_t cap) {
  // With no room for even the terminator nothing is written, so a caller passing cap 0 must not
  // read out as a string.
  if (out == nullptr || cap == 0) return out;
  const char* p = path != nullptr ? path : "";
  // Empty when the verdict is about path itself. When it is set by the take, owner and mode below
  // describe this entry and not path, so each message must pair them with the right name.
  const char* f = found.folder;
  const unsigned owner = found.owner;
  const unsigned user = found.user;
  const unsigned mode = found.mode;
  // Chooses the advice for the two missing-right verdicts: an owner can restore the right with
  // chmod, anyone else has to turn to the owner or use another path.
  const bool own = owner == user;
  // Only the sign of n matters in the end: a result of cap or more means a cut text, which is
  // accepted, while a negative one empties out.
  int n = 0;
  switch (found.verdict) {
    case kDirPrivate:
      n = std::snprintf(out, cap, "%s is its owner's alone", p);
      break;
    case kDirAbsent:
      // A plain look that finds nothing leaves the folder empty. The walk down fills it in when a
      // folder it had found or made is gone at the next step, which calls for other advice than a
      // path that never existed.
      n = f[0] == '\0' ? std::snprintf(out, cap, "%s does not exist", p)
                       : std::snprintf(out, cap,
                                       "%s cannot be made: %s went away while the program made it: make sure no "
                                       "other program removes it, then start the program again",
                                       p, f);
      break;
    case kDirNotAFolder:
      n = std::snprintf(out, cap, "%s is not a folder: remove or rename what stands there", p);
      break;
    case kDirOtherOwner:
      // The user comes twice in a row, once for the sentence and once for chown. With owner 1001
      // and user 1000 the advice is to chown to 1000 or to run as 1001.
      n = std::snprintf(out, cap,
                        "%s belongs to user %u, not to user %u who runs the program: give it to that user "
                        "(chown %u '%s') or run the program as user %u",
                        p, owner, user, user, p, owner);
      break;
    case kDirOpenToOthers:
      // Four octal digits keep a sticky bit visible, as in 1777. The sticky bit is not offered as
      // a remedy, since this verdict stands with it set. The string group_reason returns lives
      // until the end of the whole statement, so its c_str() is valid during the call.
      n = std::snprintf(out, cap,
                        "%s may be written by others than its owner (mode %04o%s): take their write right away "
                        "(chmod go-w '%s')",
                        p, mode, group_reason(found).c_str(), p);
      break;
    case kDirParentOtherOwner:
      n = std::snprintf(out, cap,
                        "%s lies below %s, which belongs to user %u, who could put a folder of their own in its "
                        "place: keep the folder below folders of user %u or the superuser only",
                        p, f, owner, user);
      break;
    case kDirParentOpenToOthers:
      // Unlike for the data folder itself, the sticky bit is a remedy here, because judge_above
      // lets a sticky folder pass. Both commands name the folder above, not path.
      n = std::snprintf(out, cap,
                        "%s lies below %s, which others than its owner may write (mode %04o%s) and so put a folder of "
                        "their own in its place: take their write right away (chmod go-w '%s') or make it sticky "
                        "(chmod +t '%s')",
                        p, f, mode, group_reason(found).c_str(), f, f);
      break;
    case kDirLinkOtherOwner:
      n = std::snprintf(out, cap,
                        "%s runs through the link %s of user %u, who may point it elsewhere at any time: reach the "
                        "folder by a path without that link, or have it replaced by a link of user %u or the superuser",
                        p, f, owner, user);
      break;
    case kDirLinkPlanted:
      // The owner comes before the folder in this sentence, the reverse of the neighbouring cases,
      // so the arguments follow that order too.
      n = std::snprintf(out, cap,
                        "%s was not taken: a link of user %u stands at %s, where the program had found or made a "
                        "folder a moment before: find out who changes the folders on its way, then start the program "
                        "again",
                        p, owner, f);
      break;
    case kDirTooManyLinks:
      // The 40 is written out and has to change together with kDirLinksMax in
      // dir_safety_linux.cpp. The link named is the 41st, the one at which the count went over the
      // limit.
      n = std::snprintf(out, cap,
                        "%s cannot be reached: its path runs through more than 40 links (the last at %s), a loop "
                        "perhaps: point the links at the folders themselves",
                        p, f);
      break;
    case kDirLinkToNothing:
      // The folder field holds the link, not the missing target. An empty target is reported the
      // same way.
      n = std::snprintf(out, cap,
                        "%s cannot be reached: the link %s on its way leads to nothing: make the folder it leads to, "
                        "or remove the link",
                        p, f);
      break;
    case kDirParentNotAFolder:
      n = std::snprintf(out, cap,
                        "%s cannot be made: %s on its way is not a folder: remove or rename it, or choose another "
                        "data folder",
                        p, f);
      break;
    case kDirParentUnsearchable:
      // f is the folder whose search right is missing, not the entry below it that could not be
      // opened. With mode 0600 and the user as owner, chmod u+x is what lets the walk go on. The
      // two branches take their arguments in different orders.
      n = own ? std::snprintf(out, cap,
                              "%s cannot be reached: its owner, user %u who runs the program, may not search %s "
                              "(mode %04o): give the owner the search right (chmod u+x '%s')",
                              p, owner, f, mode, f)
              : std::snprintf(out, cap,
                              "%s cannot be reached: %s belongs to user %u (mode %04o), and user %u who runs the "
                              "program may not search it: keep the folder below folders that user %u may search",
                              p, f, owner, mode, user, user);
      break;
    case kDirParentUnwritable:
      // f is the folder in which the next one was to be made, so the right that is missing is its
      // write right and not one of path.
      n = own ? std::snprintf(out, cap,
                              "%s cannot be made: its owner, user %u who runs the program, may not make folders in %s "
                              "(mode %04o): give the owner the write right (chmod u+w '%s')",
                              p, owner, f, mode, f)
              : std::snprintf(out, cap,
                              "%s cannot be made: %s belongs to user %u (mode %04o), and user %u who runs the program "
                              "may not make folders in it: have its owner make the folders on the way for user %u, or "
                              "choose another data folder",
                              p, f, owner, mode, user, user);
      break;
    case kDirPathIsRoot:
      // path is shown as the caller gave it, which need not look like the root: "/tmp/..", where
      // /tmp is a plain folder, resolves to it as well.
      n = std::snprintf(out, cap, "%s is the root folder /, which holds the whole system: choose a folder below it", p);
      break;
    case kDirPathTooLong:
      // No entry is named, because the folder field is left empty for this verdict: the excess may
      // lie in the path given, in a single name, in a link's target or in the resolved path that
      // did not fit the caller's buffer.
      n = std::snprintf(out, cap,
                        "%s is too long: with its links followed, its path or a name in it is longer than the program "
                        "or the system takes: choose a shorter path",
                        p);
      break;
    default:
      // Takes kDirUnreadable and any value without a case. The system error is not part of the
      // text; it stays in the thread's last error.
      n = std::snprintf(out, cap, "%s cannot be looked at", p);
      break;
  }
  // A cut text is still one line, terminated by snprintf.
  if (n < 0) out[0] = '\0';
  return out;
}

}  // namespace plat
