/*
 * Turns a refused data folder check into one translated message for the user.
 * dataFolderRefusalText first renders the paths, ids and mode found by the check as text, then
 * picks a message form by verdict. The two verdicts about folders open to others also need a
 * clause from groupClause, which makes a second choice by the reason recorded for the group.
 * Nothing is kept between calls. The wording sits in the string table, so the order of the values
 * passed here must match the numbered markers of each form.
 */
#include "shell/startup/DataFolderNotice.h"

#include <QDir>

#include <string>

#include "resources/IPCStringConstant.h"

namespace {

using Key = IPCStringConstant;

QString text(const char* key) { return IPCStringConstant::tr(key); }
QString number(uint32_t value) { return QString::number(value); }

// Why the write right of the folder's group reaches others than the user, as
// the clause that follows the mode in the notice's parenthesis; empty when no
// group was judged.
QString groupClause(const plat::DirSafety& found) {
  const QString group = number(found.group);
  const QString detail = QString::fromUtf8(found.group_detail);
  switch (found.group_why) {
    case plat::kDirGroupNotPrimary:
      return text(Key::IPCAPP_DATA_GROUP_NOT_PRIMARY_FMT).arg(group, number(found.user));
    case plat::kDirGroupSharedPrimary:
      return text(Key::IPCAPP_DATA_GROUP_SHARED_PRIMARY_FMT).arg(group, detail);
    case plat::kDirGroupOtherMember:
      return text(Key::IPCAPP_DATA_GROUP_OTHER_MEMBER_FMT).arg(group, detail);
    case plat::kDirGroupNameShared:
      return text(Key::IPCAPP_DATA_GROUP_NAME_SHARED_FMT).arg(group, detail);
    case plat::kDirGroupNoLine:
      return text(Key::IPCAPP_DATA_GROUP_NO_LINE_FMT).arg(group);
    case plat::kDirGroupUserUnlisted:
      return text(Key::IPCAPP_DATA_GROUP_USER_UNLISTED_FMT).arg(number(found.user));
    // This reason takes two values, which dir_group_source_of fills from the same finding. The
    // braces keep the two strings local to this case; without them the jumps to the later labels
    // would cross their construction and not compile.
    case plat::kDirGroupSourceNotWhole: {
      std::string source;
      std::string database;
      plat::dir_group_source_of(found, &source, &database);
      return text(Key::IPCAPP_DATA_GROUP_SOURCE_FMT)
          .arg(QString::fromStdString(source), QString::fromStdString(database));
    }
    case plat::kDirGroupConfigUnread:
      return text(Key::IPCAPP_DATA_GROUP_CONFIG_FMT).arg(detail);
    case plat::kDirGroupUserDbNotWhole:
      return text(Key::IPCAPP_DATA_GROUP_USERDB_FMT).arg(detail);
    case plat::kDirGroupListUnread:
      return text(Key::IPCAPP_DATA_GROUP_LIST_UNREAD_FMT).arg(detail);
    case plat::kDirGroupAcl:
      return text(Key::IPCAPP_DATA_GROUP_ACL);
    case plat::kDirGroupOwnUnread:
      return text(Key::IPCAPP_DATA_GROUP_OWN_UNREAD_FMT).arg(number(found.user));
    // An empty clause still replaces its marker, so the surrounding message shows no stray "%3" or
    // "%4".
    default:
      return QString();
  }
}

}  // namespace

// The bytes are read in the locale's encoding; the separators change only on platforms whose
// native one is not '/'.
QString nativePath(const char* path) { return QDir::toNativeSeparators(QString::fromLocal8Bit(path)); }

QString dataFolderRefusalText(const char* dataFolder, const plat::DirSafety& found) {
  const QString data = nativePath(dataFolder);
  const QString at = nativePath(found.folder);
  const QString owner = number(found.owner);
  const QString user = number(found.user);
  // Octal, padded with zeros to at least four digits: decimal 509 shows as "0775", and a mode with
  // the sticky bit such as 01777 shows as "1777".
  const QString mode = QStringLiteral("%1").arg(found.mode, 4, 8, QLatin1Char('0'));
  const bool own = found.owner == found.user;
  // Every form takes its values at once: a path holding "%2" stays as it is.
  switch (found.verdict) {
    case plat::kDirOtherOwner:
      return text(Key::IPCAPP_DATA_FOLDER_FOREIGN_FMT).arg(data, owner, user);
    case plat::kDirOpenToOthers:
      return text(Key::IPCAPP_DATA_FOLDER_OPEN_FMT).arg(data, mode, groupClause(found));
    case plat::kDirNotAFolder:
      return text(Key::IPCAPP_DATA_FOLDER_FILE_FMT).arg(data);
    case plat::kDirAbsent:
      // Without a recorded place the "gone" form would name nothing, so the general text below is
      // used.
      if (found.folder[0] == '\0') break;
      return text(Key::IPCAPP_DATA_FOLDER_GONE_FMT).arg(at, data);
    case plat::kDirParentOtherOwner:
      return text(Key::IPCAPP_DATA_PARENT_FOREIGN_FMT).arg(at, data, owner, user);
    case plat::kDirParentOpenToOthers:
      return text(Key::IPCAPP_DATA_PARENT_OPEN_FMT).arg(at, data, mode, groupClause(found));
    case plat::kDirLinkOtherOwner:
      return text(Key::IPCAPP_DATA_LINK_FOREIGN_FMT).arg(at, data, owner, user);
    case plat::kDirLinkPlanted:
      return text(Key::IPCAPP_DATA_LINK_PLANTED_FMT).arg(at, data, owner);
    case plat::kDirTooManyLinks:
      return text(Key::IPCAPP_DATA_LINK_LOOP_FMT).arg(at, data);
    case plat::kDirLinkToNothing:
      return text(Key::IPCAPP_DATA_LINK_DANGLING_FMT).arg(at, data);
    case plat::kDirParentNotAFolder:
      return text(Key::IPCAPP_DATA_PARENT_FILE_FMT).arg(at, data);
    case plat::kDirParentUnsearchable:
      // The user's own folder gets a form without the owner, so the mode is its third value here
      // and the fourth in the other form.
      return own ? text(Key::IPCAPP_DATA_PARENT_CLOSED_OWN_FMT).arg(at, data, mode, user)
                 : text(Key::IPCAPP_DATA_PARENT_CLOSED_FMT).arg(at, data, owner, mode, user);
    case plat::kDirParentUnwritable:
      return own ? text(Key::IPCAPP_DATA_PARENT_READONLY_OWN_FMT).arg(at, data, mode, user)
                 : text(Key::IPCAPP_DATA_PARENT_READONLY_FMT).arg(at, data, owner, mode, user);
    case plat::kDirPathIsRoot:
      return text(Key::IPCAPP_DATA_ROOT_FMT).arg(data);
    case plat::kDirPathTooLong:
      return text(Key::IPCAPP_DATA_TOO_LONG_FMT).arg(data);
    default:
      break;
  }
  // Reached by a verdict that has no case above, and by an absent folder with no place recorded.
  return text(Key::IPCAPP_DATA_FOLDER_UNUSABLE_FMT).arg(data);
}
