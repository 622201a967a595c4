// The reviewed dump of the dictionary: every module, section and key with its
// access code and type, numbered copies folded into one range. The dump is
// checked in beside this test; a change of the dictionary shows up as a change of
// the dump in review. HV_UPDATE_GOLDEN=1 rewrites it.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "devschema_fixture.h"

namespace devschematest {
namespace {

// Prints a bound that sits at either end of its integer type as "-", so an open limit stands out
// from a real one. With wide false, 64 gives "64" and 2147483647 gives "-"; with wide true that
// same number is printed, because only the 64-bit ends count as open.
std::string Limit(int64_t v, bool wide) {
  const int64_t lo = wide ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int32_t>::min();
  const int64_t hi = wide ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int32_t>::max();
  return (v == lo || v == hi) ? std::string("-") : std::to_string(v);
}

// Shortens a text key's check number to a letter and a position: 1 to 4 become p1 to p4, 5 to 13
// become n1 to n9, and 14 becomes d. Subtype 9, for example, gives "n5". Other values print
// nothing.
std::string Check(int subtype) {
  if (subtype >= 1 && subtype <= 4) return "p" + std::to_string(subtype);
  if (subtype >= 5 && subtype <= 13) return "n" + std::to_string(subtype - 4);
  if (subtype == 14) return "d";
  return "";
}

// Builds the one-line form of an entry that both the dump and Signature use, so a field left out
// here can change without either noticing. A text key with flag 3, subtype 9 and limits 1 and 31
// reads "3 cn5 1..31". The module index ci is needed only to look up the group of a table key.
std::string Describe(const CommConfig& s, int ci, const CommEntry& e) {
  std::ostringstream o;
  o << e.flag << ' ';
  switch (e.type) {
    case HVWCOMM_ENTRY_TYPE_C:
      o << 'c' << Check(e.subtype) << (e.outputMode == 1 ? " scrambled" : "") << (e.outputMode == 3 ? " json" : "")
        << ' ' << Limit(e.min, false) << ".." << Limit(e.max, false);
      break;
    case HVWCOMM_ENTRY_TYPE_I:
      o << 'i' << (e.outputMode == 2 ? " number" : "") << ' ' << Limit(e.min, false) << ".." << Limit(e.max, false);
      break;
    case HVWCOMM_ENTRY_TYPE_L:
      o << "l " << Limit(e.min, true) << ".." << Limit(e.max, true);
      break;
    case HVWCOMM_ENTRY_TYPE_B:
      o << "b " << e.valueText[0] << '/' << e.valueText[1];
      break;
    case HVWCOMM_ENTRY_TYPE_E:
      o << 'e';
      // For this type max holds the number of labels, not a limit on a value, so it bounds the
      // loop.
      for (int i = 0; i < e.max; ++i) o << (i == 0 ? " " : "|") << e.valueText[i];
      break;
    case HVWCOMM_ENTRY_TYPE_P:
      o << (e.subtype == 16 ? "ph1" : e.subtype == 17 ? "ph2" : e.subtype == 18 ? "pm" : "p");
      break;
    case HVWCOMM_ENTRY_TYPE_M:
      o << 'm';
      break;
    case HVWCOMM_ENTRY_TYPE_T: {
      // The group's name is printed rather than its index, so a section added earlier in the
      // module does not alter this line.
      const CommGroup* g = s.GetGroup(ci, e.tableGroup);
      o << "t " << (g != nullptr ? g->name : "?");
      break;
    }
    default:
      o << '?';
  }
  // Only 1 is a plain list. Another nonzero flag is printed as it is, so a 65535 shows up as
  // "list=65535" instead of passing for a normal list.
  if (e.arrayFlag == 1)
    o << " list";
  else if (e.arrayFlag != 0)
    o << " list=" << e.arrayFlag;
  if (e.displayName[0] != '\0') o << " shown as " << e.displayName;
  return o.str();
}

// A group name with its first run of digits as "%d", and that number (-1: none).
std::pair<std::string, long> Pattern(const std::string& name) {
  // "chn12_switch" gives "chn%d_switch" and 12. The cast to unsigned char matters because isdigit
  // is undefined for negative char values.
  size_t a = 0;
  while (a < name.size() && !std::isdigit(static_cast<unsigned char>(name[a]))) ++a;
  if (a == name.size()) return {name, -1};
  size_t b = a;
  while (b < name.size() && std::isdigit(static_cast<unsigned char>(name[b]))) ++b;
  return {name.substr(0, a) + "%d" + name.substr(b), std::stol(name.substr(a, b - a))};
}

// Joins what must be equal for two groups to be folded: the three group flags and each subkey in
// order. The group's own name is left out, because copies differ in it by their number.
std::string Signature(const CommConfig& s, int ci, const CommGroup& g) {
  std::string sig = std::to_string(g.flag) + "/" + std::to_string(g.arrayFlag) + "/" + std::to_string(g.suffixFlag);
  for (const CommEntry& e : g.subkeys) sig += "|" + std::string(e.name) + " " + Describe(s, ci, e);
  return sig;
}

std::string Dump(const CommConfig& s) {
  std::ostringstream o;
  for (int ci = 0; ci < s.GetCommCount(); ++ci) {
    const CommInfo* c = s.GetComm(ci);
    o << "module " << c->name << " (" << c->iMaxKey << ' ' << c->iMaxGroup << ' ' << c->iMaxSubkey << ")\n";
    for (const CommEntry& e : c->keys) o << c->name << "\t-\t" << e.name << '\t' << Describe(s, ci, e) << '\n';
    // The loop has no step of its own: gi jumps past the whole folded run at the end of the body.
    for (int gi = 0; gi < c->GroupCount();) {
      const CommGroup& g = c->groups[static_cast<size_t>(gi)];
      const auto first = Pattern(g.name);
      const std::string sig = Signature(s, ci, g);
      int last = gi;
      while (first.second >= 0 && last + 1 < c->GroupCount()) {
        const CommGroup& n = c->groups[static_cast<size_t>(last + 1)];
        const auto next = Pattern(n.name);
        // A run goes on only while the pattern matches, the number rises by exactly one and the
        // contents are equal. With gi 10 and first number 1, the group at index 13 must carry
        // number 4. A gap or a copy that differs starts a line of its own.
        if (next.first != first.first || next.second != first.second + (last + 1 - gi) || Signature(s, ci, n) != sig)
          break;
        ++last;
      }
      std::string label = g.name;
      if (last > gi)
        label =
            first.first + "[" + std::to_string(first.second) + ".." + std::to_string(first.second + (last - gi)) + "]";
      label += " (" + std::to_string(g.flag) + (g.arrayFlag ? " table" : "") + ")";
      // A section without keys still gets a row, so adding or removing one shows in the dump.
      if (g.subkeys.empty()) o << c->name << '\t' << label << "\t-\n";
      for (const CommEntry& e : g.subkeys)
        o << c->name << '\t' << label << '\t' << e.name << '\t' << Describe(s, ci, e) << '\n';
      gi = last + 1;
    }
  }
  return o.str();
}

TEST(DeviceSchemaDump, MatchesTheReviewedDump) {
  const std::string dump = Dump(Schema());
  const char* update = std::getenv("HV_UPDATE_GOLDEN");
  // Only the exact value 1 rewrites the file. The run then ends as skipped, so that it is not
  // taken for a passed comparison. Binary mode on both the write and the read keeps line ends as
  // they are for the byte comparison.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(HV_DEVSCHEMA_GOLDEN, std::ios::binary) << dump;
    GTEST_SKIP() << "rewrote " << HV_DEVSCHEMA_GOLDEN;
  }
  std::ifstream in(HV_DEVSCHEMA_GOLDEN, std::ios::binary);
  ASSERT_TRUE(in.good()) << HV_DEVSCHEMA_GOLDEN;
  const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (golden == dump) return;
  // Name the first line that differs rather than printing two whole dumps.
  std::istringstream a(golden), b(dump);
  std::string la, lb;
  int line = 0;
  while (true) {
    ++line;
    // Both streams are read on each pass before either result is tested; a short-circuited read
    // would leave one of them a line behind.
    const bool ha = static_cast<bool>(std::getline(a, la)), hb = static_cast<bool>(std::getline(b, lb));
    if (!ha && !hb) break;
    if (!ha || !hb || la != lb) {
      ADD_FAILURE() << "dump differs from " << HV_DEVSCHEMA_GOLDEN << " at line " << line << "\n  reviewed: " << la
                    << "\n  loaded:   " << lb << "\n(HV_UPDATE_GOLDEN=1 rewrites the reviewed dump)";
      return;
    }
  }
}

}  // namespace
}  // namespace devschematest
