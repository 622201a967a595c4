/*
 * Turns a request template into indexes: which commands it carries and, for each, which keys,
 * groups, subkeys and instances. comm_parse_template splits the text at blanks and gathers the
 * words behind each command, then comm_parse_key_list resolves them against the schema into that
 * command's list. Parsing stops at the first unknown name or full list with a nonzero result, and
 * the method may then be partly filled.
 */
#include "comm/internal/comm_template.h"

#include <string>
#include <vector>

#include "util/hvwlog.h"
#include "util/num_parse.h"

namespace {

std::vector<std::string> SplitWords(const char* text) {
  std::vector<std::string> words;
  words.reserve(8);
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    // Trailing blanks leave p at start; without this test they would add an empty word.
    if (p > start) words.emplace_back(start, static_cast<size_t>(p - start));
  }
  return words;
}

}  // namespace

// A given comm is put in front as an opening word, so tmpl then needs just the keys: comm "X" with
// "a b" is parsed as "[X a b". A null tmpl counts as empty.
int comm_parse_template(const CommConfig* schema, const void* owner, int logLevel, CommMethod* m, const char* tmpl,
                        const char* comm) {
  const void* self = owner;
  if (schema == nullptr) return -1;
  std::string text;
  if (comm != nullptr) {
    text = "[";
    text += comm;
    text += " ";
  }
  text += tmpl != nullptr ? tmpl : "";

  std::vector<std::string> words = SplitWords(text.c_str());
  int count = 0;
  std::string keyParts[COMM_MAX_REQUEST_COMMS];
  for (const std::string& w : words) {
    size_t open = w.find('[');
    if (open != std::string::npos) {
      if (count >= COMM_MAX_REQUEST_COMMS) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Analyze Append to many comm!!!\n", self);
        return -1;
      }
      // The name must follow the bracket without a blank, because "[ X" splits into two words and
      // gives an empty name.
      std::string name = w.substr(open + 1);
      int ci = schema->GetCommIndex(name.c_str());
      if (ci < 0) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Analyze not find comm %s!\n", self, name.c_str());
        return -1;
      }
      m->comms[count++] = ci;
      continue;
    }
    if (count == 0) continue;  // words before the first comm belong to none
    // A module's key part is kept whole, however long: the key list below
    // refuses what it cannot hold, so a template is never sent shortened.
    std::string& part = keyParts[count - 1];
    // Single blanks rejoin the words, so that comm_parse_key_list splits them again in the same
    // places.
    if (!part.empty()) part += ' ';
    part += w;
  }
  if (count == 0) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Analyze not find comm %s!\n", self, "");
    return -1;
  }
  m->iRequestCommNum = count;
  if (logLevel >= 4) {
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): Analyze the comboMethod, finished!\n", self);
    hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL, "(0x%p): Analyze the comm info, count : %d!\n", self, count);
  }
  // Lists are numbered from 1 for the commands, so command 0 fills list 1. List 0 receives a copy
  // of list 1 at the end.
  comm_method_ensure_key_lists(m, count);
  for (int i = 0; i < count; ++i) {
    if (logLevel >= 4)
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_DETAIL,
                   "(0x%p): Analyze combocom index : %d comidx : %d seperateString : %s!\n", self, i, m->comms[i],
                   keyParts[i].c_str());
    int ret = comm_parse_key_list(schema, owner, m, i + 1, m->comms[i], keyParts[i].c_str());
    if (ret != 0) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): Analyze the comm info, iRet = %d \n", self, ret);
      return ret;
    }
  }
  m->firstComm = m->comms[0];
  m->keyLists[0] = m->keyLists[1];
  return 0;
}

// For "k g h ( s t ) : 3 4" the list gets a plain key k, group g with all its subkeys, group h
// with the subkey range 0 to 1, and instances 3, 4, -1.
int comm_parse_key_list(const CommConfig* schema, const void* owner, CommMethod* m, int listIdx, int commIdx,
                        const char* keyPart) {
  const void* self = owner;
  CommKeyList* list = &m->keyLists[listIdx];
  // Entries are read up to the count and instances up to the first negative
  // one: those two are all an empty list needs.
  list->count = 0;
  list->instances[0] = -1;
  const char* commName = schema->GetCommName(commIdx);
  std::vector<std::string> words = SplitWords(keyPart != nullptr ? keyPart : "");
  int nsub = 0;
  size_t w = 0;
  while (w < words.size()) {
    const std::string& word = words[w];
    // The bracket must be a word of its own. It marks the name as a group even if a plain key has
    // the same name.
    const bool nextOpens = w + 1 < words.size() && words[w + 1] == "(";
    if (word == ":") {
      // Instance list: every following word is a number.
      if (words.size() - (w + 1) > static_cast<size_t>(COMM_KEYLIST_INSTANCES - 1)) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): [%s] More than %d instances\n", self, commName,
                     COMM_KEYLIST_INSTANCES - 1);
        return -1;
      }
      // The limit above leaves one place for the closing -1.
      int n = 0;
      for (size_t k = w + 1; k < words.size(); ++k) {
        int32_t v = 0;
        int r = num_parse_i32_text(words[k].c_str(), INT32_MIN, INT32_MAX, &v);
        // Text that is no number becomes instance 0; one out of range keeps what the parser left
        // in v.
        list->instances[n++] = (r == NUM_PARSE_OK || r == NUM_PARSE_RANGE) ? v : 0;
      }
      list->instances[n] = -1;
      // The instances took all the remaining words, so nothing can follow them.
      break;
    }
    if (list->count >= COMM_KEYLIST_ENTRIES) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): [%s] Could not find group or key name [%s]\n", self,
                   commName, word.c_str());
      return -1;
    }
    int e = list->count;
    int ki = nextOpens ? -1 : schema->GetKeyIndex(word.c_str(), commIdx);
    if (ki >= 0) {
      list->keyOrGroup[e] = ki;
      list->firstSub[e] = COMM_KEYLIST_PLAIN_KEY;
      list->lastSub[e] = COMM_KEYLIST_PLAIN_KEY;
      list->count++;
      ++w;
      continue;
    }
    int gi = schema->GetGroupIndex(word.c_str(), commIdx);
    if (gi < 0) {
      hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): [%s] Could not find group or key name [%s]\n", self,
                   commName, word.c_str());
      return -1;
    }
    list->keyOrGroup[e] = gi;
    list->count++;
    if (!nextOpens) {
      list->firstSub[e] = COMM_KEYLIST_ALL_SUBKEYS;
      list->lastSub[e] = COMM_KEYLIST_ALL_SUBKEYS;
      ++w;
      continue;
    }
    w += 2;  // group word and "("
    // All groups of a list share one subkey array, and each entry owns the range from firstSub to
    // lastSub. If three subkeys are stored already, a group of two gets 3 to 4. Starting lastSub
    // one below firstSub makes "( )" an empty range.
    list->firstSub[e] = nsub;
    list->lastSub[e] = nsub - 1;
    while (w < words.size() && words[w] != ")") {
      int si = schema->GetSubkeyIndex(words[w].c_str(), gi, commIdx);
      if (si < 0 || nsub >= COMM_KEYLIST_SUBKEYS) {
        hvwlog_print(HVLOG_MODULE_ENGINE, HVLOG_ERROR, "(0x%p): %s Could not find group sub key %s\n", self, commName,
                     words[w].c_str());
        return -1;
      }
      list->subkeys[nsub] = si;
      list->lastSub[e] = nsub;
      ++nsub;
      ++w;
    }
    // The words may end without the closing bracket; then there is nothing to step over.
    if (w < words.size()) ++w;  // ")"
  }
  return 0;
}
