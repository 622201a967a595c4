/*
 * Loads a request schema and its message texts from line tables, then answers lookups by name,
 * index and error code. A CommLineSource hands out lines one at a time from a file or from
 * fixed-width memory slots; ParseComms fills building_, and Publish turns that into the shared,
 * read-only comms_. ParseMessages then resolves the names in message rows to indexes into that
 * registry, so the registry has to be loaded first. msgLock_ guards just the pointer to the
 * message tables: a lookup takes a reference under it and scans the rows after letting go.
 */
#include "comm/comm_config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comm/internal/comm_config_internal.h"
#include "comm/internal/parsed_tables.h"
#include "util/bounded_copy.h"
#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace commcfg {

// The "//" counts wherever it stands, so a message row with "//" inside its text is skipped as a
// whole. A line holding nothing but blanks is not skipped; it reaches the token readers, where a
// comm list or an open message section fails on it.
int IsSkippedLine(const char* line) {
  if (line == nullptr || line[0] == '\0' || line[0] == '\r' || line[0] == '\n') return 1;
  return strstr(line, "//") != nullptr ? 1 : 0;
}

static int IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Steps *pos past one blank-separated token, so repeated calls walk a line from left to right. At
// the end of the text it returns -1, leaves tok as it was and parks *pos on the terminator, so
// further calls fail the same way. *pos also moves past the whole of a token that is longer than
// tok.
int NextToken(const char** pos, char* tok, size_t cap) {
  const char* p = *pos;
  if (p == nullptr) return -1;
  while (*p != '\0' && IsBlank(*p)) ++p;
  if (*p == '\0') {
    *pos = p;
    return -1;
  }
  const char* start = p;
  while (*p != '\0' && !IsBlank(*p)) ++p;
  str_copy_bounded_n(tok, cap, start, static_cast<size_t>(p - start));
  *pos = p;
  return 0;
}

// Returns 0 both for "0" and for text that is no number, so callers that must tell them apart ask
// IsNumberToken first. The hex form is recognised without a sign only.
int64_t TokenToNumber(const char* tok) {
  if (tok == nullptr) return 0;
  const size_t len = strlen(tok);
  if (len >= 2 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X')) {
    // All 64 bits of a hex mask are kept (0xFFFFFFFFFFFFFFFF is -1).
    uint64_t v = 0;
    return num_parse_hex_u64(tok + 2, len - 2, UINT64_MAX, &v) == NUM_PARSE_OK ? static_cast<int64_t>(v) : 0;
  }
  // The leading signed digits; a value past the 64-bit range stays at its limit.
  int64_t v = 0;
  // The '+' is stepped over here, while a '-' is left for the reader. NUM_PARSE_RANGE counts as a
  // result because v then holds the limit.
  int r = num_parse_i64_prefix(tok[0] == '+' ? tok + 1 : tok, INT64_MIN, INT64_MAX, &v, nullptr);
  return (r == NUM_PARSE_OK || r == NUM_PARSE_RANGE) ? v : 0;
}

// Looks no further than the first character after an optional sign: "-5", "0x1F" and "5abc" pass,
// "-" and "abc" do not.
int IsNumberToken(const char* tok) {
  if (tok == nullptr || *tok == '\0') return 0;
  const char* p = tok;
  if (*p == '-' || *p == '+') ++p;
  if (*p == '\0') return 0;
  return (*p >= '0' && *p <= '9') ? 1 : 0;
}

// Stricter than IsNumberToken: signs and hex prefixes fail. ApplyCopySpec picks between its two
// forms by this test.
int IsDigitsOnly(const char* tok) {
  if (tok == nullptr || *tok == '\0') return 0;
  for (const char* p = tok; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return 0;
  return 1;
}

// Matches the keyword anywhere in the line, not just at its start. The result points into line, so
// it is good only until that buffer is read into again.
const char* AfterKeyword(const char* line, const char* keyword) {
  const char* hit = strstr(line, keyword);
  return hit != nullptr ? hit + strlen(keyword) : nullptr;
}

// A slot narrower than four bytes cannot hold "EOF" with its terminator and is not an end marker.
// The comparison is limited to n bytes, which keeps it inside the slot.
bool IsEndSlot(const char* slot, int width) {
  size_t n = static_cast<size_t>(width < COMM_LINE_LEN ? width : COMM_LINE_LEN);
  return strncmp(slot, "EOF", n) == 0 && n > 3 && slot[3] == '\0';
}

}  // namespace commcfg

using namespace commcfg;

// ---- line source ----

CommLineSource::~CommLineSource() { Close(); }

// Closes whatever was open first, so one source can be reused. Binary mode leaves any CR in the
// line; NextToken treats it as a blank and CopyRestText strips it from texts.
int CommLineSource::OpenFile(const char* path) {
  Close();
  if (path == nullptr) return -1;
  FILE* f = fopen(path, "rb");
  if (f == nullptr) return -1;
  file_ = f;
  return 0;
}

// Keeps the pointer without copying the table, so the table must outlive the reading. No row count
// is passed in: the "EOF" slot is what stops ReadLine.
int CommLineSource::OpenMemory(const char* table, int width) {
  Close();
  if (table == nullptr || width <= 0) return -1;
  table_ = table;
  width_ = width;
  line_ = 0;
  return 0;
}

// Does not consume anything: the byte read from a file is pushed back, and a memory slot is just
// looked at. A source that was not opened counts as ended.
int CommLineSource::AtEnd() {
  if (file_ != nullptr) {
    FILE* f = static_cast<FILE*>(file_);
    // End of file shows up only after a read attempt, hence the one-byte peek.
    int c = fgetc(f);
    if (c == EOF) return 1;
    ungetc(c, f);
    return 0;
  }
  if (table_ == nullptr) return 1;
  return IsEndSlot(table_ + line_ * width_, width_) ? 1 : 0;
}

// The buffer is emptied first, so a caller that gets -1 does not see the previous line again. At
// the end of a memory table line_ stays put, and each further call returns -1 as well.
int CommLineSource::ReadLine(char (&line)[COMM_LINE_LEN]) {
  line[0] = '\0';
  if (AtEnd()) return -1;
  if (file_ != nullptr) {
    FILE* f = static_cast<FILE*>(file_);
    if (fgets(line, COMM_LINE_LEN, f) == nullptr) return -1;
    // For a line of 300 characters fgets stores 255 and the loop eats the other 45 and the
    // newline. Without it the tail would come back as a line of its own.
    size_t len = strlen(line);
    // A longer physical line is consumed whole; only its first 255 bytes count.
    if (len == COMM_LINE_LEN - 1 && line[len - 1] != '\n') {
      int c;
      while ((c = fgetc(f)) != EOF && c != '\n') {
      }
    }
    return 0;
  }
  // line_ is 64 bits wide, so the offset is computed in 64 bits and does not overflow an int on a
  // big table.
  const char* slot = table_ + line_ * width_;
  // One byte is kept for the terminator: a slot of 256 bytes or more gives at most 255 characters.
  size_t n = static_cast<size_t>(width_ < COMM_LINE_LEN ? width_ : COMM_LINE_LEN - 1);
  str_copy_bounded_n(line, COMM_LINE_LEN, slot, n);
  ++line_;
  return 0;
}

// May be called repeatedly, since file_ is nulled after fclose; both open calls and the destructor
// rely on that.
void CommLineSource::Close() {
  if (file_ != nullptr) fclose(static_cast<FILE*>(file_));
  file_ = nullptr;
  table_ = nullptr;
  width_ = 0;
  line_ = 0;
}

// ---- construction and loading ----

CommConfig::CommConfig() { sem_create_mutex(&msgLock_); }

// The semaphore goes last, after the data it guards has been released. No other thread may still
// be inside a lookup.
CommConfig::~CommConfig() {
  comms_.reset();
  messages_.reset();
  sem_close(&msgLock_);
}

// Back to an empty schema: with comms_ reset, Comms() falls back to the cleared building_ and
// GetCommCount() gives 0. Entry pointers handed out earlier must not be used after this.
int CommConfig::Init() {
  iMaxComm_ = 64;
  building_.clear();
  comms_.reset();
  SetMessages(nullptr);
  return 0;
}

// Holds the lock just long enough to copy the pointer. The caller's copy keeps that set of tables
// alive even if SetMessages replaces it a moment later, so the rows can be scanned without the
// lock.
std::shared_ptr<const CommMessageTables> CommConfig::Messages() const {
  SemGuard g(&msgLock_);
  return messages_;
}

// Passing nullptr clears the tables, as Init does; the lookups check for that.
void CommConfig::SetMessages(std::shared_ptr<const CommMessageTables> tables) {
  std::shared_ptr<const CommMessageTables> old;
  {
    SemGuard g(&msgLock_);
    old.swap(messages_);
    messages_ = std::move(tables);
  }
  // `old` is freed here, outside the lock; a reader still holding it keeps it alive.
}

// Loads the registry, then the messages if there are any. If the messages fail, -1 is returned
// although the new registry is already in place.
int CommConfig::LoadFromMemory(const char* schema, const char* messages, int schemaWidth, int messageWidth) {
  CommLineSource src;
  if (src.OpenMemory(schema, schemaWidth) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "Comm Config open failed, %p(%d)\n", static_cast<const void*>(schema),
                 schemaWidth);
    return -1;
  }
  // Parsing a large table costs more than the rest of a context's start: a
  // table this process parsed before is taken as it was parsed.
  const TableKey key = KeyOfTable(schema, schemaWidth);
  ParsedTable parsed;
  if (FindParsedTable(key, &parsed)) {
    // This path does not run ParseComms, so the state that pass would have set has to be restored
    // here by hand.
    iMaxComm_ = parsed.maxComm;
    building_.clear();
    comms_ = std::move(parsed.comms);
  } else {
    int ret = ParseComms(&src);
    // Publishing comes before the check, so after a failed parse the comms read up to the bad line
    // can still be looked up. Such a result is not stored for reuse; the next load of the same
    // text parses it again.
    Publish();
    if (ret != 0) return ret;
    KeepParsedTable(key, ParsedTable{iMaxComm_, comms_});
  }
  if (messages != nullptr && messageWidth > 0) return ReloadMessages(messages, messageWidth);
  return 0;
}

// Ends the building phase: from here Comms() returns the shared const vector. The clear() is
// needed because a moved-from vector is valid but its contents are unspecified.
void CommConfig::Publish() {
  comms_ = std::make_shared<const std::vector<CommInfo>>(std::move(building_));
  building_.clear();
}

// Does the same as LoadFromMemory but without the store of parsed tables, so each call reads and
// parses both files.
int CommConfig::LoadFromFile(const char* schemaPath, const char* messagePath) {
  CommLineSource src;
  if (src.OpenFile(schemaPath) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "Comm Config open file failed, %s\n",
                 schemaPath != nullptr ? schemaPath : "(null)");
    return -1;
  }
  int ret = ParseComms(&src);
  Publish();
  if (ret != 0) return ret;
  CommLineSource msg;
  // The message file is optional: a null or unopenable path still gives 0, and the message tables
  // stay as they were.
  if (msg.OpenFile(messagePath) != 0) return 0;
  auto tables = std::make_shared<CommMessageTables>();
  ret = ParseMessages(&msg, tables.get());
  // Unlike ReloadMessages, this installs the tables whatever ParseMessages returned, so rows read
  // before a bad line are in use while the caller gets -1.
  SetMessages(std::move(tables));
  return ret;
}

int CommConfig::ReloadMessages(const char* messages, int width) {
  // The new tables are built aside and swapped in whole: a reader sees the old
  // tables or the new ones, never none, and a table that fails to parse leaves
  // the tables in use as they were.
  CommLineSource src;
  if (src.OpenMemory(messages, width) != 0) return -1;
  // Tables this process parsed before from the same text against the same
  // registry are taken as they were parsed (each context loads the same ones).
  const TableKey key = KeyOfTable(messages, width);
  std::shared_ptr<const CommMessageTables> kept;
  // The registry is part of the lookup because the rows hold comm, key and group indexes, which
  // mean something only against the registry they were resolved with.
  if (FindParsedMessages(comms_.get(), key, &kept)) {
    SetMessages(std::move(kept));
    return 0;
  }
  auto tables = std::make_shared<CommMessageTables>();
  if (ParseMessages(&src, tables.get()) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "Comm Config messages not replaced: the new table did not parse\n");
    return -1;
  }
  std::shared_ptr<const CommMessageTables> parsed = std::move(tables);
  // Must come before the next line, which moves `parsed` away.
  KeepParsedMessages(comms_, key, parsed);
  SetMessages(std::move(parsed));
  return 0;
}

// ---- message pass ----

namespace {

// Decides which row format a line is read with; under kNone, lines are ignored.
enum MsgSection { kNone, kSuccess, kServer, kProperty };

// The text after the last token read and one separating character, without one
// trailing CR or LF.
void CopyRestText(const char* pos, char* out, size_t cap) {
  // The test keeps the step from going past the terminator when the line ended with the last
  // token. Just one separator is dropped, so further blanks stay part of the text.
  if (*pos != '\0') ++pos;
  str_copy_bounded(out, cap, pos);
  size_t len = strlen(out);
  if (len > 0 && (out[len - 1] == '\n' || out[len - 1] == '\r')) out[len - 1] = '\0';
  // A second round takes the CR of a CR LF pair: "Saved\r\n" loses the LF first, then the CR.
  len = strlen(out);
  if (len > 0 && (out[len - 1] == '\n' || out[len - 1] == '\r')) out[len - 1] = '\0';
}

// Reads the code and level that server and property rows share. *pos is left right after the
// level, where CopyRestText picks up the text.
int ParseErrorLine(const char** pos, int index, int32_t* code, int32_t* level) {
  char tok[COMM_LINE_LEN];
  if (NextToken(pos, tok, sizeof tok) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "Extract error code error\n");
    return -1;
  }
  *code = static_cast<int32_t>(TokenToNumber(tok));
  if (NextToken(pos, tok, sizeof tok) != 0) {
    hvwlog_print(kLogModule, HVLOG_ERROR, "Extract error level error, [%d]\n", index);
    return -1;
  }
  *level = static_cast<int32_t>(TokenToNumber(tok));
  return 0;
}

// Largest capacity a section line may declare: the array is allocated whole at
// the start line (about 0.5 KB a row), so a few bytes of table must not ask for
// hundreds of megabytes. Real tables hold a few hundred rows.
constexpr int64_t kMaxSectionCapacity = 16384;

// A missing, non-numeric, negative or too large number gives def rather than an error. "start
// successMessage 40" gives 40, while with 20000, above the 16384 limit, it gives the default 32.
// kind does no more than pick the log text.
int SectionCapacity(const char* after, int def, MsgSection kind) {
  char tok[COMM_LINE_LEN];
  const char* p = after;
  if (NextToken(&p, tok, sizeof tok) == 0 && IsNumberToken(tok)) {
    int64_t n = TokenToNumber(tok);
    if (n >= 0 && n <= kMaxSectionCapacity) {
      if (kind == kSuccess)
        hvwlog_print(kLogModule, HVLOG_DETAIL, "Specific iMaxServerSuccess = %d\n", static_cast<int>(n));
      else if (kind == kServer)
        hvwlog_print(kLogModule, HVLOG_DETAIL, "Specific iMaxServerError = %d\n", static_cast<int>(n));
      else
        hvwlog_print(kLogModule, HVLOG_DETAIL, "Specific iMaxPropertyError = %d\n", static_cast<int>(n));
      return static_cast<int>(n);
    }
  }
  return def;
}

}  // namespace

// Fills preallocated arrays row by row, with index as the next free row of the open section. The
// first malformed row ends the pass with -1, leaving the earlier rows in out; what becomes of them
// is up to the caller.
int CommConfig::ParseMessages(CommLineSource* src, CommMessageTables* out) {
  char line[COMM_LINE_LEN];
  char tok[COMM_LINE_LEN];
  MsgSection section = kNone;
  int index = 0;
  bool first = true;
  while (src->ReadLine(line) == 0) {
    if (IsSkippedLine(line)) continue;
    const char* after;
    if (first) {
      first = false;
      // A leading line without a section keyword is the table's title; a table
      // that opens with its first section keeps that section.
      if (strstr(line, "start ") == nullptr) continue;
    }
    // Section lines are tested before rows, so these phrases inside a message text would be taken
    // as section lines too. A section that starts twice begins afresh: assign drops the rows of
    // the first.
    if ((after = AfterKeyword(line, "start successMessage")) != nullptr) {
      out->success.assign(static_cast<size_t>(SectionCapacity(after, 32, kSuccess)), CommSuccessText{});
      section = kSuccess;
      index = 0;
      continue;
    }
    if ((after = AfterKeyword(line, "start serverErrorMessage")) != nullptr) {
      out->serverErrors.assign(static_cast<size_t>(SectionCapacity(after, 300, kServer)), CommServerErrorText{});
      section = kServer;
      index = 0;
      continue;
    }
    if ((after = AfterKeyword(line, "start propertyErrorMessage")) != nullptr) {
      out->propertyErrors.assign(static_cast<size_t>(SectionCapacity(after, 500, kProperty)), CommPropertyErrorText{});
      section = kProperty;
      index = 0;
      continue;
    }
    // Any of the three end lines closes whichever section is open; the names are not matched up.
    if (strstr(line, "end successMessage") != nullptr || strstr(line, "end serverErrorMessage") != nullptr ||
        strstr(line, "end propertyErrorMessage") != nullptr) {
      section = kNone;
      continue;
    }
    const char* pos = line;
    switch (section) {
      case kNone:
        break;
      case kSuccess: {
        // The arrays do not grow here: one row more than declared, or than the default, fails the
        // whole table.
        if (index >= static_cast<int>(out->success.size())) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "Server success index outOfBound, load error, [%d >= %d]\n", index,
                       static_cast<int>(out->success.size()));
          return -1;
        }
        if (NextToken(&pos, tok, sizeof tok) != 0) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "Extract success comm error, [%d]\n", index);
          return -1;
        }
        CommSuccessText& rec = out->success[static_cast<size_t>(index)];
        // A comm name missing from the registry is stored as -1 and the load goes on, whereas a
        // property row with an unknown comm fails it.
        rec.commIdx = GetCommIndex(tok);
        CopyRestText(pos, rec.text, sizeof rec.text);
        ++index;
        break;
      }
      case kServer: {
        if (index >= static_cast<int>(out->serverErrors.size())) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "Server error index outOfBound, load error, [%d >= %d]\n", index,
                       static_cast<int>(out->serverErrors.size()));
          return -1;
        }
        CommServerErrorText& rec = out->serverErrors[static_cast<size_t>(index)];
        if (ParseErrorLine(&pos, index, &rec.code, &rec.level) != 0) return -1;
        CopyRestText(pos, rec.text, sizeof rec.text);
        ++index;
        break;
      }
      case kProperty: {
        if (index >= static_cast<int>(out->propertyErrors.size())) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "Property error index outOfBound, load error, [%d >= %d]\n", index,
                       static_cast<int>(out->propertyErrors.size()));
          return -1;
        }
        CommPropertyErrorText& rec = out->propertyErrors[static_cast<size_t>(index)];
        if (NextToken(&pos, tok, sizeof tok) != 0) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "Extract error comm error, [%d]\n", index);
          return -1;
        }
        rec.commIdx = GetCommIndex(tok);
        if (rec.commIdx < 0) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "Get error comm error, [%d][%s]\n", index, tok);
          return -1;
        }
        if (NextToken(&pos, tok, sizeof tok) != 0) {
          hvwlog_print(kLogModule, HVLOG_ERROR, "Extract error key error, [%d]\n", index);
          return -1;
        }
        // A name is tried as a key first and as a group only when no key matches. The two row
        // shapes are "comm key code level text" and "comm group subkey code level text", so the
        // choice decides whether one more token is read.
        int keyIdx = GetKeyIndex(tok, rec.commIdx);
        if (keyIdx >= 0) {
          rec.keyOrGroupIdx = keyIdx;
          rec.subkeyIdx = 0;
        } else {
          int groupIdx = GetGroupIndex(tok, rec.commIdx);
          if (groupIdx < 0) {
            hvwlog_print(kLogModule, HVLOG_ERROR, "Get error key error, [%d][%s]\n", index, tok);
            return -1;
          }
          if (NextToken(&pos, tok, sizeof tok) != 0) {
            hvwlog_print(kLogModule, HVLOG_ERROR, "Extract error sub key error, [%d]\n", index);
            return -1;
          }
          int subIdx = GetSubkeyIndex(tok, groupIdx, rec.commIdx);
          if (subIdx < 0) {
            hvwlog_print(kLogModule, HVLOG_ERROR, "Get error sub key error, [%d][%s]\n", index, tok);
            return -1;
          }
          rec.keyOrGroupIdx = groupIdx;
          rec.subkeyIdx = subIdx;
        }
        // Both shapes meet here with pos just before the code.
        if (ParseErrorLine(&pos, index, &rec.code, &rec.level) != 0) return -1;
        CopyRestText(pos, rec.text, sizeof rec.text);
        ++index;
        break;
      }
    }
  }
  return 0;
}

// ---- lookups ----

int CommConfig::GetCommIndex(const char* name) const {
  if (name == nullptr) {
    hvwlog_print(kLogModule, HVLOG_INFO, "Could not get comidx by name [ %s ]\n", "pcName is nullptr");
    return -1;
  }
  // While a load runs this is building_, which is how ParseComms finds comms before they are
  // published. The first of two equal names wins, and since stored names are cut to their field, a
  // longer name does not match.
  const std::vector<CommInfo>& comms = Comms();
  for (size_t i = 0; i < comms.size(); ++i)
    if (strcmp(comms[i].name, name) == 0) return static_cast<int>(i);
  hvwlog_print(kLogModule, HVLOG_INFO, "Could not get comidx by name [ %s ]\n", name);
  return -1;
}

// The index lookups go through this range check, so a -1 from a failed name lookup can be passed
// on and ends as nullptr. The pointer leads into the registry, not to a copy; do not keep it
// across Init or another load.
const CommInfo* CommConfig::GetComm(int commIdx) const {
  if (commIdx < 0 || commIdx >= GetCommCount()) return nullptr;
  return &Comms()[static_cast<size_t>(commIdx)];
}

const char* CommConfig::GetCommName(int commIdx) const {
  const CommInfo* c = GetComm(commIdx);
  if (c == nullptr) {
    hvwlog_print(kLogModule, HVLOG_INFO, "OutOfBound, GetCommFaild [%d]\n", commIdx);
    return nullptr;
  }
  return c->name;
}

// A miss is not logged, unlike in the group and subkey lookups. ParseMessages calls this with
// tokens that may name a group, so a miss is ordinary there.
int CommConfig::GetKeyIndex(const char* key, int commIdx) const {
  const CommInfo* c = GetComm(commIdx);
  if (c == nullptr || key == nullptr) return -1;
  for (size_t i = 0; i < c->keys.size(); ++i)
    if (strcmp(c->keys[i].name, key) == 0) return static_cast<int>(i);
  return -1;
}

int CommConfig::GetGroupIndex(const char* group, int commIdx) const {
  const CommInfo* c = GetComm(commIdx);
  if (c != nullptr && group != nullptr) {
    for (size_t i = 0; i < c->groups.size(); ++i)
      if (strcmp(c->groups[i].name, group) == 0) return static_cast<int>(i);
  }
  hvwlog_print(kLogModule, HVLOG_INFO, "Could not get groupIdx by name [%s][%s]\n", c != nullptr ? c->name : "",
               group != nullptr ? group : "");
  return -1;
}

// Takes the group index before the comm index, while GetGroup takes them the other way round. Both
// are int, so the compiler will not notice a swap.
int CommConfig::GetSubkeyIndex(const char* subkey, int groupIdx, int commIdx) const {
  const CommGroup* g = GetGroup(commIdx, groupIdx);
  if (g != nullptr && subkey != nullptr) {
    for (size_t i = 0; i < g->subkeys.size(); ++i)
      if (strcmp(g->subkeys[i].name, subkey) == 0) return static_cast<int>(i);
  }
  const CommInfo* c = GetComm(commIdx);
  hvwlog_print(kLogModule, HVLOG_INFO, "Could not get keyIdx by name [%s][%s][%s]\n", c != nullptr ? c->name : "",
               g != nullptr ? g->name : "", subkey != nullptr ? subkey : "");
  return -1;
}

const CommEntry* CommConfig::GetEntry(int commIdx, int keyIdx) const {
  const CommInfo* c = GetComm(commIdx);
  if (c == nullptr || keyIdx < 0 || keyIdx >= c->KeyCount()) return nullptr;
  return &c->keys[static_cast<size_t>(keyIdx)];
}

const CommGroup* CommConfig::GetGroup(int commIdx, int groupIdx) const {
  const CommInfo* c = GetComm(commIdx);
  if (c == nullptr || groupIdx < 0 || groupIdx >= c->GroupCount()) return nullptr;
  return &c->groups[static_cast<size_t>(groupIdx)];
}

// Groups made by a copy line share their entries, so the same address can come back for different
// groups; do not use it to identify a group.
const CommEntry* CommConfig::GetGroupEntry(int commIdx, int groupIdx, int subkeyIdx) const {
  const CommGroup* g = GetGroup(commIdx, groupIdx);
  if (g == nullptr || subkeyIdx < 0 || subkeyIdx >= g->SubkeyCount()) return nullptr;
  return &g->subkeys[static_cast<size_t>(subkeyIdx)];
}

const CommEntry* CommConfig::GetEntryByName(const char* key, const char* comm) const {
  if (key == nullptr || comm == nullptr) return nullptr;
  int ci = GetCommIndex(comm);
  if (ci < 0) return nullptr;
  // An unknown key gives -1, which GetEntry turns into nullptr.
  return GetEntry(ci, GetKeyIndex(key, ci));
}

const CommEntry* CommConfig::GetGroupEntryByName(const char* subkey, const char* group, const char* comm) const {
  if (subkey == nullptr || group == nullptr || comm == nullptr) return nullptr;
  int ci = GetCommIndex(comm);
  if (ci < 0) return nullptr;
  int gi = GetGroupIndex(group, ci);
  if (gi < 0) return nullptr;
  int si = GetSubkeyIndex(subkey, gi, ci);
  if (si < 0) return nullptr;
  return GetGroupEntry(ci, gi, si);
}

// The first row for the comm wins. A null text just asks whether one exists, and on -1 text is
// left untouched.
int CommConfig::GetSuccessMessage(int commIdx, char* text, size_t cap) const {
  auto m = Messages();
  if (!m) return -1;
  for (const CommSuccessText& rec : m->success) {
    if (rec.commIdx == commIdx) {
      if (text != nullptr) str_copy_bounded(text, cap, rec.text);
      return 0;
    }
  }
  return -1;
}

int CommConfig::HasSuccessMessages() const {
  auto m = Messages();
  // Tests the declared size, not the number of rows filled in.
  return (m && !m->success.empty()) ? 1 : 0;
}

// There are two kinds of -1. With no server table loaded, text and level are left untouched; with
// a table but an unknown code, level becomes 0 and text reads, for code 77, "Unknown Error: 77".
int CommConfig::GetServerErrorMessage(int code, char* text, size_t cap, int* level) const {
  auto m = Messages();
  if (!m || m->serverErrors.empty()) return -1;
  for (const CommServerErrorText& rec : m->serverErrors) {
    if (rec.code == code) {
      if (text != nullptr) str_copy_bounded(text, cap, rec.text);
      if (level != nullptr) *level = rec.level;
      return 0;
    }
  }
  if (level != nullptr) *level = 0;
  if (text != nullptr) str_format_bounded(text, cap, "Unknown Error: %d", code);
  return -1;
}

namespace {

// A negative subIdx means the subkey is not compared, which is how plain keys are looked up. A
// null m stands for names that did not resolve and goes straight to the fallback.
int FindProperty(const CommMessageTables* m, int commIdx, int keyIdx, int subIdx, int code, char* text, size_t cap) {
  if (m != nullptr) {
    for (const CommPropertyErrorText& rec : m->propertyErrors) {
      if (rec.commIdx == commIdx && rec.keyOrGroupIdx == keyIdx && rec.code == code &&
          (subIdx < 0 || rec.subkeyIdx == subIdx)) {
        if (text != nullptr) str_copy_bounded(text, cap, rec.text);
        return 0;
      }
    }
  }
  // The fallback text is written for zero and negative codes: -5 gives "Unknown Error: -5", while
  // an unmatched 5 leaves text as it was. Both return -1, so check the result before using text.
  if (code <= 0 && text != nullptr) str_format_bounded(text, cap, "Unknown Error: %d", code);
  return -1;
}

}  // namespace

int CommConfig::GetPropertyErrorMessage(int code, const char* key, const char* comm, char* text, size_t cap) const {
  int ci = comm != nullptr ? GetCommIndex(comm) : -1;
  int ki = GetKeyIndex(key, ci);
  auto m = Messages();
  // Still goes through FindProperty, so that unknown names get the same fallback text as an
  // unknown code.
  if (ci < 0 || ki < 0) return FindProperty(nullptr, -1, -1, -1, code, text, cap);
  return FindProperty(m.get(), ci, ki, -1, code, text, cap);
}

int CommConfig::GetPropertyErrorMessageInGroup(int code, const char* subkey, const char* group, const char* comm,
                                               char* text, size_t cap) const {
  int ci = comm != nullptr ? GetCommIndex(comm) : -1;
  int gi = ci >= 0 && group != nullptr ? GetGroupIndex(group, ci) : -1;
  // Each index is looked up only if the one before it was found, so testing si alone covers a
  // failure at any of the three steps.
  int si = gi >= 0 ? GetSubkeyIndex(subkey, gi, ci) : -1;
  auto m = Messages();
  if (si < 0) return FindProperty(nullptr, -1, -1, -1, code, text, cap);
  return FindProperty(m.get(), ci, gi, si, code, text, cap);
}

// Reports the declared array sizes, with zeros before any messages are loaded. All three come from
// one snapshot, so they belong together even if a reload happens meanwhile.
void CommConfig::GetMessageCapacities(int* success, int* serverErrors, int* propertyErrors) const {
  auto m = Messages();
  if (success != nullptr) *success = m ? static_cast<int>(m->success.size()) : 0;
  if (serverErrors != nullptr) *serverErrors = m ? static_cast<int>(m->serverErrors.size()) : 0;
  if (propertyErrors != nullptr) *propertyErrors = m ? static_cast<int>(m->propertyErrors.size()) : 0;
}
