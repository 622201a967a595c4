// The schema pass of CommConfig: header, comm list, comm sections with key lines,
// group blocks and the copy form of "end group".
#include "comm/comm_config.h"

#include <cstring>
#include <limits>

#include "comm/internal/comm_config_internal.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

using namespace commcfg;

namespace {

// The 32-bit limits are held as int64_t too, because CommEntry stores min and max in 64 bits for
// narrow types as well.
constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();

// A "-" in the table means no limit of its own and gives the end of the type's range. Other
// numbers on a narrow entry are cut to their low 32 bits, so 0xFFFFFFFF is stored as -1.
int64_t LimitOf(const char* tok, bool isMin, bool wide) {
  if (strcmp(tok, "-") == 0) {
    if (wide) return isMin ? kI64Min : kI64Max;
    return isMin ? kI32Min : kI32Max;
  }
  int64_t v = TokenToNumber(tok);
  if (!wide) v = static_cast<int32_t>(v);
  return v;
}

// Reads <min> <max>; logs the first missing one.
void ReadLimits(const char** pos, CommEntry* e, const char* line, bool wide) {
  char tok[COMM_LINE_LEN];
  // A missing limit is logged but does not fail the entry: the field keeps what the caller put
  // there, which is 0 from the memset or the full 64-bit range for type 'l'. Without a min, the
  // max is not looked for either.
  if (NextToken(pos, tok, sizeof tok) != 0) {
    if (e->type == HVWCOMM_ENTRY_TYPE_L)
      hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry long min error, [%s]\n", line);
    else
      hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry char min error, [%s]\n", line);
    return;
  }
  e->min = LimitOf(tok, true, wide);
  if (NextToken(pos, tok, sizeof tok) != 0) {
    if (e->type == HVWCOMM_ENTRY_TYPE_L)
      hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry long max error, [%s]\n", line);
    else
      hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry char max error, [%s]\n", line);
    return;
  }
  e->max = LimitOf(tok, false, wide);
}

// Formats a copy name: the pattern with its first "%d" replaced by n, cut to 47
// characters. The pattern comes from a table, so it never reaches a printf format.
void FormatCopyName(const char* pattern, int64_t n, char (&out)[COMM_NAME_LEN]) {
  // A pattern is a token of one line, at most 255 characters, so it fits here together with the
  // digits of any 64-bit number.
  char buf[COMM_LINE_LEN * 2];
  const char* hit = strstr(pattern, "%d");
  // Without a "%d" the number is dropped and each copy gets the same name, of which a lookup by
  // name finds just the first.
  if (hit == nullptr) {
    str_copy_field(out, pattern);
    return;
  }
  // Joins the part before the hit, the number and the part after it: "CH_%d" with 3 gives "CH_3".
  // A second "%d" is copied as plain text.
  str_format_bounded(buf, sizeof buf, "%.*s%lld%s", static_cast<int>(hit - pattern), pattern, static_cast<long long>(n),
                     hit + 2);
  str_copy_field(out, buf);
}

// Reads the letters after the 'c' of a type token, mostly in pairs. For "cijoep2" the pairs are
// "ij", "oe" and "p2", giving inputMode 1, outputMode 1 and subtype 2. The d, p and n forms all
// write subtype, so the last one in the token wins.
void ParseCharModifiers(const char* mods, CommEntry* e, const char* line) {
  for (const char* p = mods; *p != '\0'; ++p) {
    char c = *p;
    if (c == 'd') {
      e->subtype = 14;
      continue;
    }
    if (c != 'i' && c != 'o' && c != 'p' && c != 'n') continue;
    char n = p[1];
    if (n == '\0') break;
    // The second letter is used up with the first, so the 'd' in "id" is not read again as the
    // single-letter modifier.
    ++p;
    if (c == 'i') {
      if (n == 'j')
        e->inputMode = 1;
      else if (n == 'u')
        e->inputMode = 2;
    } else if (c == 'o') {
      if (n == 'j')
        e->outputMode = 3;
      else if (n == 'e')
        e->outputMode = 1;
    } else if (c == 'p') {
      if (n >= '1' && n <= '4')
        e->subtype = n - '0';
      else
        hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry type char subtype password error, [%s]\n", line);
    } else {
      // n1 to n9 become 5 to 13, which keeps them clear of the 1 to 4 of p1 to p4 and the 14 of
      // 'd'.
      if (n >= '1' && n <= '9')
        e->subtype = 4 + (n - '0');
      else
        hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry type char subtype name error, [%s]\n", line);
    }
  }
}

}  // namespace

// Reads "name [displayName] flag type ..." and returns -1 only when the name, flag or type is
// missing; later gaps are logged and give 0 with what was read so far. ParseComms stores the entry
// in both cases, so a bad line still takes up an index and the entries after it keep their
// positions.
int CommConfig::ParseEntry(const char* line, int commIdx, CommEntry* e) {
  // Clearing by memset works because CommEntry has nothing but plain numbers and char arrays; a
  // member with a constructor would break it.
  memset(e, 0, sizeof *e);
  // 0 is a valid group index, so "no table" needs -1.
  e->tableGroup = -1;
  char tok[COMM_LINE_LEN];
  const char* pos = line;
  if (NextToken(&pos, tok, sizeof tok) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry key error, [%s]\n", line);
    return -1;
  }
  str_copy_field(e->name, tok);
  if (NextToken(&pos, tok, sizeof tok) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry flag error, [%s]\n", line);
    return -1;
  }
  // The second token is the flag only if it is exactly "1", "2" or "3"; anything else is a display
  // name and the flag follows. "volume 3 i 0 100" and "volume Volume 3 i 0 100" differ just in the
  // display name.
  if (!(tok[0] >= '1' && tok[0] <= '3' && tok[1] == '\0')) {
    str_copy_field(e->displayName, tok);
    if (NextToken(&pos, tok, sizeof tok) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry flag error, [%s]\n", line);
      return -1;
    }
  }
  e->flag = static_cast<int32_t>(TokenToNumber(tok));
  char type[COMM_LINE_LEN];
  if (NextToken(&pos, type, sizeof type) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry type error, [%s]\n", line);
    return -1;
  }
  const char* mods = type + 1;
  switch (type[0]) {
    case 'c':
      e->type = HVWCOMM_ENTRY_TYPE_C;
      ParseCharModifiers(mods, e, line);
      ReadLimits(&pos, e, line, false);
      break;
    case 'b': {
      e->type = HVWCOMM_ENTRY_TYPE_B;
      // Works on pairs like the text modifiers: "bibob" sets inputMode 3 and outputMode 4.
      for (const char* p = mods; *p != '\0'; ++p) {
        if ((*p == 'i' || *p == 'o') && p[1] != '\0') {
          if (*p == 'i' && p[1] == 'b') e->inputMode = 3;
          if (*p == 'o' && p[1] == 'b') e->outputMode = 4;
          ++p;
        }
      }
      // Slot 0 takes the text for false and slot 1 the one for true. They are read before the
      // array flag, so a bool can give that flag only after both texts.
      if (NextToken(&pos, tok, sizeof tok) != 0) break;  // texts stay empty
      str_copy_field(e->valueText[0], tok);
      if (NextToken(&pos, tok, sizeof tok) != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry bool value1(true) error, [%s]\n", line);
        return 0;
      }
      str_copy_field(e->valueText[1], tok);
      break;
    }
    case 'e': {
      e->type = HVWCOMM_ENTRY_TYPE_E;
      if (NextToken(&pos, tok, sizeof tok) != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry enum max error, [%s]\n", line);
        return 0;
      }
      int64_t n = TokenToNumber(tok);
      // The count is held to 0..COMM_ENUM_MAX because it bounds the loops that index the fixed
      // arrays below.
      if (n < 0) n = 0;
      if (n > COMM_ENUM_MAX) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry enum max error, [%s]\n", line);
        n = COMM_ENUM_MAX;
      }
      e->max = n;
      char first[COMM_ENUM_MAX][COMM_LINE_LEN];
      for (int i = 0; i < n; ++i) {
        if (NextToken(&pos, first[i], sizeof first[i]) != 0) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry enum value[%d] error, [%s]\n", i, line);
          return 0;
        }
        // With a single list the same words serve as value and display text. "e 2 off on" sets
        // both to off and on; in "e 2 Off On 0 1" the second list then replaces the values with 0
        // and 1.
        str_copy_field(e->valueText[i], first[i]);
        str_copy_field(e->displayText[i], first[i]);
      }
      // What follows decides: nothing, the array flag, or N values after N display texts.
      const char* rest = pos;
      char extra[2][COMM_LINE_LEN];
      int more = 0;
      // Looks ahead with its own pointer, so pos still stands before the second list when it has
      // to be read.
      const char* probe = rest;
      while (more < 2 && NextToken(&probe, extra[more], sizeof extra[more]) == 0) ++more;
      // Exactly one token left is the array flag, as in "e 2 off on 1". After a full second list
      // the flag is picked up by the common code at the end.
      if (more == 1) {
        e->arrayFlag = static_cast<int32_t>(TokenToNumber(extra[0]));
        return 0;
      }
      if (more >= 2) {
        for (int i = 0; i < n; ++i) {
          if (NextToken(&pos, tok, sizeof tok) != 0) {
            hvwlog_print(kLogModule, HVLOG_ERROR, "Extract entry enum value[%d] error, [%s]\n", i, line);
            return 0;
          }
          str_copy_field(e->valueText[i], tok);
        }
      }
      break;
    }
    case 'i':
      e->type = HVWCOMM_ENTRY_TYPE_I;
      if (strcmp(type, "ioi") == 0) e->outputMode = 2;
      // The same subtype that the 'd' modifier gives a text entry.
      e->subtype = 14;
      ReadLimits(&pos, e, line, false);
      break;
    case 'p':
      e->type = HVWCOMM_ENTRY_TYPE_P;
      for (const char* p = mods; *p != '\0'; ++p) {
        // "ph1" gives 16, "ph2" 17 and "pm" 18; other letters are passed over.
        if (*p == 'h' && (p[1] == '1' || p[1] == '2')) {
          e->subtype = p[1] == '1' ? 16 : 17;
          ++p;
        } else if (*p == 'm') {
          e->subtype = 18;
        }
      }
      // These two keys are recognised by their exact spelling. Their subtype replaces any set by
      // the modifiers, and they are the 'p' entries that carry limits, read in 64 bits; for the
      // others min and max stay 0.
      if (strcmp(e->name, "severAddressIP") == 0 || strcmp(e->name, "severAddressDomain") == 0) {
        e->subtype = strcmp(e->name, "severAddressIP") == 0 ? 19 : 20;
        ReadLimits(&pos, e, line, true);
      }
      break;
    case 'm':
      e->type = HVWCOMM_ENTRY_TYPE_M;
      break;
    case 'l':
      e->type = HVWCOMM_ENTRY_TYPE_L;
      if (strcmp(type, "lol") == 0) e->outputMode = 5;
      // Set before ReadLimits so that a long entry without limits in the table accepts the full
      // range instead of 0 to 0.
      e->min = kI64Min;
      e->max = kI64Max;
      ReadLimits(&pos, e, line, true);
      break;
    case 't':
      e->type = HVWCOMM_ENTRY_TYPE_T;
      // Searches the comm as built so far, so the group has to start earlier in the section than
      // the line that refers to it; otherwise tableGroup becomes -1.
      if (NextToken(&pos, tok, sizeof tok) == 0) e->tableGroup = GetGroupIndex(tok, commIdx);
      break;
    // An unknown type letter is read as text with the full 32-bit range, without a log line.
    default:
      e->type = HVWCOMM_ENTRY_TYPE_C;
      e->min = kI32Min;
      e->max = kI32Max;
      break;
  }
  // A number after the type's own tokens is the array flag: "c 0 32 1" sets it to 1. The early
  // returns above do not get here.
  if (NextToken(&pos, tok, sizeof tok) == 0 && IsNumberToken(tok))
    e->arrayFlag = static_cast<int32_t>(TokenToNumber(tok));
  return 0;
}

// Handles what follows "end group". "CH_%d 1 4" renames the group just ended to CH_1 and adds CH_2
// to CH_4. With a word in front, as in "x CH_%d 1 4", the group keeps its name and CH_1 to CH_4
// are added; the word itself is not used. A range with no numbers left to copy is no error.
int CommConfig::ApplyCopySpec(const char* after, CommInfo* comm) {
  char t[4][COMM_LINE_LEN];
  int n = 0;
  const char* pos = after;
  while (n < 4 && NextToken(&pos, t[n], sizeof t[n]) == 0) ++n;
  // Fewer than two tokens is a plain end of group, and with no groups there is nothing to copy.
  if (n < 2 || comm->groups.empty()) return 0;
  const char* pattern;
  int64_t from, to, firstCopy;
  bool haveNumbers;
  if (IsDigitsOnly(t[1])) {
    pattern = t[0];
    from = TokenToNumber(t[1]);
    haveNumbers = n >= 3 && IsNumberToken(t[2]);
    to = haveNumbers ? TokenToNumber(t[2]) : 0;
    FormatCopyName(pattern, from, comm->groups.back().name);
    firstCopy = num_add_clamped(from, 1);  // a saturated number stays at the limit
  } else {
    pattern = t[1];
    haveNumbers = n >= 4 && IsNumberToken(t[2]) && IsNumberToken(t[3]);
    from = haveNumbers ? TokenToNumber(t[2]) : 0;
    to = haveNumbers ? TokenToNumber(t[3]) : 0;
    firstCopy = from;
  }
  if (!haveNumbers || to < firstCopy) return 0;
  // An index rather than a reference, since push_back below may move the vector's elements.
  const size_t source = comm->groups.size() - 1;
  for (int64_t k = firstCopy;; ++k) {
    // Checked on each round, so a huge upper number in the table ends with -1 at iMaxGroup instead
    // of filling memory. Copies made before that stay in the comm.
    if (comm->GroupCount() >= comm->iMaxGroup) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "GroupIdx index outOfBound, load error, [%d >= %d]\n", comm->GroupCount(),
                   comm->iMaxGroup);
      return -1;
    }
    CommGroup copy = comm->groups[source];
    FormatCopyName(pattern, k, copy.name);
    comm->groups.push_back(std::move(copy));
    if (k == to) break;  // never steps past the last number, even at INT64_MAX
  }
  return 0;
}

// Three passes over one source, each going on from the line where the last one stopped: the
// header, the list of comms, then a section per comm. On failure building_ keeps what was read,
// and the caller publishes it.
int CommConfig::ParseComms(CommLineSource* src) {
  char line[COMM_LINE_LEN];
  char tok[COMM_LINE_LEN];
  int32_t iMaxKey = 0, iMaxGroup = 0, iMaxSubkey = 0;
  iMaxComm_ = 64;
  // Comms() prefers comms_ over building_, so without this reset the name lookups below would
  // search the previous registry.
  comms_.reset();
  building_.clear();

  // 1. Header.
  bool header = false;
  while (src->ReadLine(line) == 0) {
    if (IsSkippedLine(line)) continue;
    const char* after = AfterKeyword(line, "start comm");
    if (after == nullptr) continue;
    // The numbers are taken in this order. A missing one ends the reading, while an unusable one
    // keeps its default and the next is still tried; the defaults are 64 comms and 0 for the other
    // three.
    int32_t* fields[4] = {&iMaxComm_, &iMaxKey, &iMaxGroup, &iMaxSubkey};
    for (int32_t* f : fields) {
      if (NextToken(&after, tok, sizeof tok) != 0) break;
      if (IsNumberToken(tok) && TokenToNumber(tok) >= 0 && TokenToNumber(tok) <= kI32Max)
        *f = static_cast<int32_t>(TokenToNumber(tok));
    }
    hvwlog_print(kLogModule, HVLOG_DETAIL, "iMaxComm = %d, iMaxKey = %d, iMaxGroup = %d, iMaxSubkey = %d\n", iMaxComm_,
                 iMaxKey, iMaxGroup, iMaxSubkey);
    // Just a hint, capped so that a large declared number does not allocate that much at once. The
    // list can still grow past it, as no pointer into building_ is taken until the list is
    // complete.
    building_.reserve(static_cast<size_t>(iMaxComm_ < 4096 ? iMaxComm_ : 4096));
    header = true;
    break;
  }
  // A source without a header gives an empty registry and counts as success.
  if (!header) return 0;

  // 2. Comm list.
  while (src->ReadLine(line) == 0) {
    if (IsSkippedLine(line)) continue;
    if (strstr(line, "end comm") != nullptr) break;
    if (GetCommCount() >= iMaxComm_) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "comm index outOfBound, load error, [%d >= %d]\n", GetCommCount(),
                   iMaxComm_);
      return -1;
    }
    const char* pos = line;
    CommInfo info{};
    if (NextToken(&pos, tok, sizeof tok) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "Extract com name error\n");
      return -1;
    }
    str_copy_field(info.name, tok);
    if (NextToken(&pos, tok, sizeof tok) != 0) {
      hvwlog_print(kLogModule, HVLOG_ERROR, "Extract com type error, [%s]\n", line);
      return -1;
    }
    info.commType = static_cast<int32_t>(TokenToNumber(tok));
    // Types 0 and 1 must give a message id; from type 2 on the token is absent. "a 1 100 2" has
    // msgId 100 and responseType 2, "b 2 3" has msgId 0 and responseType 3.
    if (info.commType < 2) {
      if (NextToken(&pos, tok, sizeof tok) != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "Extract com msgId error, [%s]\n", line);
        return -1;
      }
      info.msgId = static_cast<int32_t>(TokenToNumber(tok));
    }
    if (NextToken(&pos, tok, sizeof tok) == 0) info.responseType = static_cast<int32_t>(TokenToNumber(tok));
    // The header's capacities are the defaults that a comm's own section line can override.
    info.iMaxKey = iMaxKey;
    info.iMaxGroup = iMaxGroup;
    info.iMaxSubkey = iMaxSubkey;
    building_.push_back(std::move(info));
  }

  // 3. Comm sections.
  CommInfo* comm = nullptr;
  // comm stays valid throughout this pass because building_ no longer grows. group points into
  // comm->groups, which does grow, so it is set again after each new group and cleared before
  // copies are added.
  CommGroup* group = nullptr;
  while (src->ReadLine(line) == 0) {
    if (IsSkippedLine(line)) continue;
    const char* after;
    if ((after = AfterKeyword(line, "start comm")) != nullptr) {
      if (NextToken(&after, tok, sizeof tok) != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "Extract start com name error, [%s]\n", line);
        return -1;
      }
      // A section may be opened only for a name from the comm list; any other fails the load.
      int ci = GetCommIndex(tok);
      if (ci < 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "get com index error, [%s]\n", line);
        return -1;
      }
      comm = &building_[static_cast<size_t>(ci)];
      // Up to three capacities in this order. The first token that is not a number ends them, so a
      // later one cannot be given without those before it; a number out of range leaves its
      // default.
      int32_t* caps[3] = {&comm->iMaxKey, &comm->iMaxGroup, &comm->iMaxSubkey};
      bool gaveKey = false;
      for (int i = 0; i < 3; ++i) {
        if (NextToken(&after, tok, sizeof tok) != 0 || !IsNumberToken(tok)) break;
        int64_t v = TokenToNumber(tok);
        if (i == 0) gaveKey = true;
        if (v >= 0 && v <= kI32Max) *caps[i] = static_cast<int32_t>(v);
      }
      if (gaveKey)
        hvwlog_print(kLogModule, HVLOG_DETAIL, "Specific [%s]: iMaxKey = %d, iMaxGroup = %d, iMaxSubkey = %d\n",
                     comm->name, comm->iMaxKey, comm->iMaxGroup, comm->iMaxSubkey);
      // A second section for the same comm replaces the first instead of adding to it.
      comm->keys.clear();
      comm->groups.clear();
      group = nullptr;
      continue;
    }
    if (strstr(line, "end comm") != nullptr) {
      comm = nullptr;
      group = nullptr;
      continue;
    }
    if (comm == nullptr) continue;  // lines between sections
    if ((after = AfterKeyword(line, "start group")) != nullptr) {
      if (comm->GroupCount() >= comm->iMaxGroup) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "GroupIdx index outOfBound, load error, [%d >= %d]\n", comm->GroupCount(),
                     comm->iMaxGroup);
        return -1;
      }
      CommGroup g{};
      if (NextToken(&after, tok, sizeof tok) != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "Extract start group name error, [%s]\n", line);
        return -1;
      }
      str_copy_field(g.name, tok);
      if (NextToken(&after, tok, sizeof tok) != 0) {
        hvwlog_print(kLogModule, HVLOG_ERROR, "Extract group flag error, [%s]\n", line);
        return -1;
      }
      g.flag = static_cast<int32_t>(TokenToNumber(tok));
      // Optional numbers in this order; those not given stay 0 from the value-initialised group.
      int32_t* opt[3] = {&g.arrayFlag, &g.suffixFlag, &g.fourth};
      for (int32_t* f : opt) {
        if (NextToken(&after, tok, sizeof tok) != 0) break;
        *f = static_cast<int32_t>(TokenToNumber(tok));
      }
      g.iMaxSubkey = comm->iMaxSubkey;
      comm->groups.push_back(std::move(g));
      group = &comm->groups.back();
      continue;
    }
    if ((after = AfterKeyword(line, "end group")) != nullptr) {
      // Cleared before the copies are pushed, since that may move the groups, and so that the
      // lines after it are read as plain keys.
      group = nullptr;
      if (ApplyCopySpec(after, comm) != 0) return -1;
      continue;
    }
    // An open group decides where a line goes: inside it is a subkey, outside a key of the comm.
    // Keys may therefore come before, between or after groups.
    if (group != nullptr) {
      if (group->SubkeyCount() >= group->iMaxSubkey) {
        hvwlog_print(kLogModule, HVLOG_ERROR,
                     "SubKey index outOfBound, load error, [%d >= %d]\nCommName:[%s], GroupName: [%s]",
                     group->SubkeyCount(), group->iMaxSubkey, comm->name, group->name);
        return -1;
      }
      CommEntry e;
      // The distance from the start of building_ is the comm's index, which ParseEntry needs to
      // resolve table references.
      ParseEntry(line, static_cast<int>(comm - building_.data()), &e);
      group->subkeys.push_back(e);
      continue;
    }
    if (comm->KeyCount() >= comm->iMaxKey) {
      // The name is pulled out just for the log line.
      char key[COMM_LINE_LEN] = "";
      const char* p = line;
      NextToken(&p, key, sizeof key);
      hvwlog_print(kLogModule, HVLOG_ERROR,
                   "Key index outOfBound, load error, [%d >= %d]\nCommInfo: CommName:[%s], KeyName: [%s]",
                   comm->KeyCount(), comm->iMaxKey, comm->name, key);
      return -1;
    }
    CommEntry e;
    ParseEntry(line, static_cast<int>(comm - building_.data()), &e);
    comm->keys.push_back(e);
  }
  // Running out of lines inside an open section is accepted like a proper end.
  return 0;
}
