// The device management service of the account: its groups, the devices in
// each group page by page, their alarm switches, and the renewal of the
// authority data of the account's devices.
#include <QJsonArray>

#include "cloud/account_replies.h"
#include "cloud/account_standin.h"
#include "comm/comm_config.h"
#include "util/num_parse.h"

namespace cloudstandin {

namespace {

constexpr char kGroupList[] = "getDeviceGroupList";
constexpr char kGroupRows[] = "deviceGroupList";
constexpr char kMembersByPage[] = "getDeviceListInDeviceGroupByPage";
constexpr char kAlarmByPage[] = "getDeviceAlarmConfigByPage";
constexpr char kUpdateAuthority[] = "updateAuthorityData";
constexpr char kMemberRows[] = "deviceList";
// The first page's sequence id; a later page starts after the member whose
// position the previous page's "lastSeqId" names.
constexpr char kFirstPage[] = "-1";

// Passed with each reply and refusal in this part of the class, so that they all go out under the
// device management code key.
constexpr CodeKey kDm = CodeKey::kDeviceManagement;

// Every key of the row is a reply key of the comm's group and fits it.
bool RowFits(const CommConfig& schema, const QJsonObject& row, const char* group, const char* comm) {
  // Only keys that are present get checked, so a missing key passes here and an empty row fits.
  // Callers test the keys they can't do without themselves, as LoadGroups does for the id and the
  // name.
  for (const QString& key : row.keys()) {
    const CommEntry* e = schema.GetGroupEntryByName(key.toStdString().c_str(), group, comm);
    if (e == nullptr || (e->flag & 2) == 0 || !ValueFits(*e, row.value(key))) return false;
  }
  return true;
}

}  // namespace

// Reads the groups into groups_ in the order of the list. An absent value is a valid account
// without groups. The first bad entry returns -1 with its reason in *why, and groups read before
// it stay in groups_. The account's devices have to be loaded first, because each member is looked
// up with FindDevice.
int CloudAccountStandin::LoadGroups(const QJsonValue& v, std::string* why) {
  if (v.isUndefined()) return 0;
  auto fail = [why](const std::string& text) {
    *why = text;
    return -1;
  };
  if (!v.isArray()) return fail("the groups are not a list");
  for (const QJsonValue& g : v.toArray()) {
    QJsonObject info = g.toObject();
    // take() removes the members from the info, so what stays behind is just the row that is
    // checked here and that GroupList sends later.
    const QJsonValue members = info.take("members");
    if (!g.isObject() || !members.isArray()) return fail("a group is not an object with its members");
    // A "deviceNumber" in the input is refused because GroupList works the count out from the
    // members and would overwrite it.
    if (!info.value("deviceGroupId").isString() || !info.value("deviceGroupName").isString() ||
        !RowFits(*dm_schema_, info, kGroupRows, kGroupList) || info.contains("deviceNumber")) {
      return fail("a group's id, name or mode does not fit the group list");
    }
    Group group{info, {}};
    for (const QJsonValue& m : members.toArray()) {
      const QJsonObject member = m.toObject();
      // Members are checked against the alarm page's rows, as one stored member serves both page
      // methods and may carry the alarm switches.
      if (!m.isObject() || !RowFits(*dm_schema_, member, kMemberRows, kAlarmByPage) ||
          !FindDevice(member.value("deviceId").toString(), nullptr) || !member.value("channelBitmap").isString()) {
        return fail("a member of " + info.value("deviceGroupId").toString().toStdString() +
                    " is no device of the account with its channels");
      }
      group.members.push_back(member);
    }
    groups_.push_back(group);
  }
  return 0;
}

// The checks run in a fixed order: shape of the body, method, session, parameters. An unknown
// method sent without a session is therefore answered with kUnknownMethod, not kNoSession.
std::string CloudAccountStandin::DeviceManagement(const QJsonObject& body, const std::string& token) {
  std::string method;
  QJsonObject p;
  if (SplitMethod(body, &method, &p) != 0) return Reply(200, kBadParameter, {}, kDm);
  if (method != kGroupList && method != kMembersByPage && method != kAlarmByPage && method != kUpdateAuthority) {
    return Refuse(kUnknownMethod, "device management method '" + method + "'", kDm);
  }
  if (sessions_.count(token) == 0) return Refuse(kNoSession, "no session for " + method, kDm);
  if (method == kGroupList) {
    if (CheckParams(*dm_schema_, p, kGroupList, {}) != 0) return Reply(200, kBadParameter, {}, kDm);
    return GroupList();
  }
  if (method == kUpdateAuthority) return UpdateAuthority(p);
  // Only the two page methods get this far, so whatever is not the member page is the alarm page.
  return GroupPage(method == kMembersByPage ? kMembersByPage : kAlarmByPage, p);
}

std::string CloudAccountStandin::GroupList() {
  QJsonArray rows;
  for (const Group& g : groups_) {
    QJsonObject row = g.info;
    // The set counts a device once however many member rows it has. Rows for A, A and B give a
    // deviceNumber of 2, while GroupPage still pages through three rows.
    std::set<QString> devices;
    for (const QJsonObject& m : g.members) devices.insert(m.value("deviceId").toString());
    row.insert("deviceNumber", static_cast<int>(devices.size()));
    rows.append(row);
  }
  QJsonObject result;
  result.insert(kGroupRows, rows);
  return SchemaReply(*dm_schema_, kGroupList, result, kDm);
}

// Pages by position in the member list. With five members and a limit of 2, "-1" gives rows 0 and
// 1 with lastSeqId "1", "1" gives rows 2 and 3 with "3", and "3" gives row 4 with "4".
std::string CloudAccountStandin::GroupPage(const char* comm, const QJsonObject& p) {
  // Wrapping one side in std::string compares the text; two bare char pointers would compare
  // addresses.
  const bool switches = comm == std::string(kAlarmByPage);
  std::set<QString> required = {"deviceGroupId", "seqId", "limit"};
  if (switches) required.insert("modeId");
  if (CheckParams(*dm_schema_, p, comm, required) != 0) return Reply(200, kBadParameter, {}, kDm);
  const Group* group = nullptr;
  for (const Group& g : groups_) {
    if (g.info.value("deviceGroupId") == p.value("deviceGroupId")) group = &g;
  }
  if (group == nullptr) return Refuse(kBadParameter, std::string(comm) + " of a group the account lacks", kDm);
  const std::string seq = p.value("seqId").toString().toStdString();
  int32_t first = 0;
  if (seq != kFirstPage) {
    int32_t last = 0;
    // The upper bound stays below the largest int32_t so that last + 1 can't overflow. Negative
    // ids other than the first page's are refused by the lower bound of 0.
    if (num_parse_i32_text(seq.c_str(), 0, 0x7fffffff - 1, &last) != 0) {
      return Refuse(kBadParameter, std::string(comm) + " with the sequence id " + seq, kDm);
    }
    first = last + 1;
  }
  const int32_t limit = p.value("limit").toInt();
  QJsonArray rows;
  // Starting one before the page makes an empty page hand back the position it was asked with: "4"
  // past the end of five members returns "4" again, and an empty group returns "-1".
  int32_t last = first - 1;
  for (int32_t i = first; i < static_cast<int32_t>(group->members.size()) && i < first + limit; ++i) {
    const QJsonObject& m = group->members[static_cast<size_t>(i)];
    QJsonObject row;
    row.insert("deviceId", m.value("deviceId"));
    row.insert("channelBitmap", m.value("channelBitmap"));
    if (switches) {
      for (const char* key : {"alarmSwitch", "cameraAlarmSwitch", "videoBlockSwitch"}) {
        // toString() turns a switch the member lacks into an empty string, so an alarm row has all
        // three keys.
        row.insert(key, m.value(key).toString());
      }
    }
    rows.append(row);
    last = i;
  }
  QJsonObject result;
  result.insert(kMemberRows, rows);
  result.insert("lastSeqId", last >= 0 ? QString::number(last) : QString(kFirstPage));
  return SchemaReply(*dm_schema_, comm, result, kDm);
}

// One unknown device refuses the whole request. Nothing is stored on success; the reply just
// carries an empty result.
std::string CloudAccountStandin::UpdateAuthority(const QJsonObject& p) {
  if (CheckParams(*dm_schema_, p, kUpdateAuthority, {kMemberRows}) != 0) return Reply(200, kBadParameter, {}, kDm);
  const QJsonArray ids = p.value(kMemberRows).toArray();
  if (ids.isEmpty()) return Refuse(kBadParameter, std::string(kUpdateAuthority) + " of no device", kDm);
  for (const QJsonValue& id : ids) {
    if (!FindDevice(id.toString(), nullptr)) {
      return Refuse(kNoDevice, std::string(kUpdateAuthority) + " of a device the account lacks", kDm);
    }
  }
  return SchemaReply(*dm_schema_, kUpdateAuthority, QJsonObject(), kDm);
}

}  // namespace cloudstandin
