#!/usr/bin/env bash
# The source checks on a small tree of their own: each passes on the clean tree
# and fails, naming the file, on one planted violation of each of its rules.
# Usage: check_scripts_test.sh <family> [python3], the family one of: deps shell
# members index log texts states styles shown layout (one test entry each, so a
# parallel run spreads them); python3 the interpreter's own path when the caller
# knows it.
set -euo pipefail
family=${1:?"usage: $0 deps|shell|members|index|log|texts|states|styles|shown|layout [python3]"}
python=${2:-}
scripts="$(cd "$(dirname "$0")/../../scripts" && pwd)"
tree=$(mktemp -d)
bin=$(mktemp -d)
trap 'rm -rf "$tree" "$bin"' EXIT
# The interpreter the scripts name, first on the path (a version manager's shim
# in front of it costs a second at every start, and check-source starts
# check-index through it); looked up here when the caller did not name it.
[[ -x "$python" ]] || python=$(python3 -c 'import sys; print(sys.executable)')
ln -s "$python" "$bin/python3"
export PATH="$bin:$PATH"
check_deps() { "$scripts/check-deps" "$@"; }

reset_tree() {
  rm -rf "$tree"/*
  mkdir -p "$tree"/src/base/internal "$tree"/src/mid "$tree"/src/top
  cat > "$tree"/CMakeLists.txt <<'CMAKE'
set(HV_LIBRARY_DIRS
  src/base
  src/mid
  src/top)
CMAKE
  echo 'hv_library(hv_base ALIAS sdk::base)' > "$tree"/src/base/CMakeLists.txt
  echo 'hv_library(hv_mid ALIAS sdk::mid DEPS sdk::base)' > "$tree"/src/mid/CMakeLists.txt
  echo 'hv_library(hv_top ALIAS sdk::top PRIVATE_DEPS sdk::mid)' > "$tree"/src/top/CMakeLists.txt
  printf '#pragma once\nclass Base {\n public:\n  int Get();\n};\n' > "$tree"/src/base/base.h
  printf '#pragma once\nint Hidden();\n' > "$tree"/src/base/internal/hidden.h
  printf '#include "base/base.h"\n#include "base/internal/hidden.h"\nint Base::Get() { return Hidden(); }\n' \
    > "$tree"/src/base/base.cpp
  printf '#pragma once\n#include "base/base.h"\n' > "$tree"/src/mid/mid.h
  # top reaches base through mid's public dependency
  printf '#include "mid/mid.h"\n#include "base/base.h"\nint Top() { return 0; }\n' > "$tree"/src/top/top.cpp
}

expect() {  # expect <0|1> <patterns, one a line, each to be found> <command...>
  local want=$1 patterns=$2
  shift 2
  local out rc=0 missing=0 pattern
  out=$("$@" 2>&1) || rc=$?
  while IFS= read -r pattern; do
    grep -q -- "$pattern" <<<"$out" || missing=1
  done <<<"$patterns"
  if [ "$rc" -ne "$want" ] || [ "$missing" -ne 0 ]; then
    echo "FAILED: $* gave $rc (wanted $want and every line of \"$patterns\"):"
    echo "$out"
    exit 1
  fi
}

deps() {
# The clean tree passes both checks.
reset_tree
expect 0 "" check_deps "$tree"
expect 0 "" "$scripts/check-source" "$tree"

# An include of a folder the CMakeLists does not link.
printf '#include "top/top.h"\n' >> "$tree"/src/mid/mid.h
expect 1 "src/mid/mid.h:3: includes top/top.h but src/mid/CMakeLists.txt links no target of src/top" \
  check_deps "$tree"

# Another folder's internal header.
reset_tree
printf '#include "base/internal/hidden.h"\n' >> "$tree"/src/top/top.cpp
expect 1 "src/top/top.cpp:4: includes base/internal/hidden.h, internal to src/base" check_deps "$tree"

# A plain header of the folder itself takes its internal header onto the face.
reset_tree
printf '#include "base/internal/hidden.h"\n' >> "$tree"/src/base/base.h
expect 1 "src/base/base.h:6: includes base/internal/hidden.h, but other folders see this header and not src/base/internal/" \
  check_deps "$tree"

# A private dependency does not pass on: top links mid privately, nobody links top.
reset_tree
echo 'hv_library(hv_mid ALIAS sdk::mid PRIVATE_DEPS sdk::base)' > "$tree"/src/mid/CMakeLists.txt
expect 1 "src/top/top.cpp:2: includes base/base.h" check_deps "$tree"

# A listed folder that is absent.
reset_tree
rm "$tree"/src/top/CMakeLists.txt
expect 1 "src/top: listed in HV_LIBRARY_DIRS without a CMakeLists.txt" check_deps "$tree"

# A library folder inside another is a folder of its own: linking the outer one
# does not reach it, and its own files are checked against its own links.
reset_tree
mkdir -p "$tree"/src/mid/sub
sed -i 's|  src/mid$|  src/mid\n  src/mid/sub|' "$tree"/CMakeLists.txt
echo 'hv_library(hv_sub ALIAS sdk::sub DEPS sdk::base)' > "$tree"/src/mid/sub/CMakeLists.txt
printf '#pragma once\n#include "base/base.h"\n' > "$tree"/src/mid/sub/sub.h
expect 0 "" check_deps "$tree"
printf '#include "mid/sub/sub.h"\n' >> "$tree"/src/top/top.cpp
expect 1 "src/top/top.cpp:4: includes mid/sub/sub.h but src/top/CMakeLists.txt links no target of src/mid/sub" \
  check_deps "$tree"
printf '#include "top/top.h"\n' >> "$tree"/src/mid/sub/sub.h
expect 1 "src/mid/sub/sub.h:3: includes top/top.h but src/mid/sub/CMakeLists.txt links no target of src/top" \
  check_deps "$tree"
}

members_across() {
# A class whose members live in further folders: a folder that uses it, however
# its header arrived, must link those folders too; a plain record of the same
# header calls on nothing.
reset_tree
printf '// Member files also in: src/mid\nstruct Plain {\n  int a;\n};\n' >> "$tree"/src/base/base.h
printf '#include "base/base.h"\nint Base::Other() { return 1; }\n' > "$tree"/src/mid/base_other.cpp
echo 'hv_library(hv_top ALIAS sdk::top PRIVATE_DEPS sdk::base)' > "$tree"/src/top/CMakeLists.txt
printf '#include "base/base.h"\nint Top() { Plain p{1}; return p.a; }\n' > "$tree"/src/top/top.cpp
expect 0 "" "$scripts/check-deps" "$tree"
printf '#pragma once\n#include "base/base.h"\n' > "$tree"/src/top/top.h
printf '#include "top/top.h"\n// Base\nint Top() { Base b; return b.Get(); }\n' > "$tree"/src/top/top.cpp
expect 1 "src/top/top.cpp:3: uses Base, whose members are also defined in src/mid, but src/top/CMakeLists.txt links no target of src/mid" \
  "$scripts/check-deps" "$tree"
echo 'hv_library(hv_top ALIAS sdk::top PRIVATE_DEPS sdk::base sdk::mid)' > "$tree"/src/top/CMakeLists.txt
expect 0 "" "$scripts/check-deps" "$tree"
}

shell() {
# The shell's role folders: a lower folder reaches the start-up only for its
# program-wide objects and never the window; common/ reaches no other folder.
reset_tree
shell="$tree"/vms-client/Wardline/shell
mkdir -p "$shell"/common "$shell"/settings "$shell"/mainwindow "$shell"/startup
printf '#pragma once\n' > "$shell"/common/ShellCommon.h
printf '#include "shell/common/ShellCommon.h"\n#include "shell/startup/AppGlobals.h"\n' > "$shell"/settings/Dialog.cpp
printf '#include "shell/settings/Dialog.h"\n#include "shell/startup/ShellSession.h"\n' > "$shell"/mainwindow/Window.cpp
expect 0 "" check_deps "$tree"
printf '#include "shell/mainwindow/WardlineRules.h"\n' >> "$shell"/settings/Dialog.cpp
expect 1 "settings/Dialog.cpp:3: includes shell/mainwindow/WardlineRules.h, above the shell's settings/ folder" \
  check_deps "$tree"
reset_tree
mkdir -p "$shell"/common "$shell"/bridge
printf '#include "shell/startup/ShellSession.h"\n' > "$shell"/bridge/Server.cpp
expect 1 "bridge/Server.cpp:1: includes shell/startup/ShellSession.h, above the shell's bridge/ folder" check_deps "$tree"
printf '#pragma once\n#include "shell/bus/Bus.h"\n' > "$shell"/common/ShellCommon.h
rm "$shell"/bridge/Server.cpp
expect 1 "common/ShellCommon.h:2: includes shell/bus/Bus.h, common/ includes no other shell folder" check_deps "$tree"
}

index() {
# An index header: each member is defined in a file its section names.
reset_tree
cat > "$tree"/src/base/index.h <<'HDR'
// Index of Index: each section names the files that define its members.
#pragma once
class Index {
 public:
  Index() = default;
  // ---- reads (index_reads.cpp)
  int Read();
  int Size() const { return 0; }
  // ---- writes (index_write*.cpp)
  int Write();
};
HDR
printf '#include "base/index.h"\nint Index::Read() { return 0; }\n' > "$tree"/src/base/index_reads.cpp
printf '#include "base/index.h"\nint Index::Write() { return 0; }\n' > "$tree"/src/base/index_writes.cpp
expect 0 "" "$scripts/check-index" "$tree"
# A member file in the folder's internal/ is still one of the folder's files.
mv "$tree"/src/base/index_reads.cpp "$tree"/src/base/internal/index_reads.cpp
expect 0 "" "$scripts/check-source" "$tree"
mv "$tree"/src/base/index_writes.cpp "$tree"/src/base/index_more.cpp
expect 1 "src/base/index.h:10: Index::Write is not defined in the section's files (index_write\*.cpp)" \
  "$scripts/check-source" "$tree"
sed -i 's| (index_reads.cpp)||' "$tree"/src/base/index.h
expect 1 "src/base/index.h:6: section names no file" "$scripts/check-index" "$tree"
}

members() {
members_across
# A member defined in a file not named after its class's header.
reset_tree
printf '#include "base/base.h"\nint Base::Other() { return 1; }\n' > "$tree"/src/base/more.cpp
expect 1 "src/base/more.cpp:2: member Base::Other defined outside the files of src/base/base.h" \
  "$scripts/check-source" "$tree"
mv "$tree"/src/base/more.cpp "$tree"/src/base/base_more.cpp
expect 0 "" "$scripts/check-source" "$tree"

# Member files in another folder only where the header names that folder, and
# still named after the header.
reset_tree
printf '#include "base/base.h"\nint Base::Other() { return 1; }\n' > "$tree"/src/mid/base_other.cpp
expect 1 "src/mid/base_other.cpp:2: member Base::Other defined outside the files of src/base/base.h" \
  "$scripts/check-source" "$tree"
printf '// Member files also in: src/mid\n' >> "$tree"/src/base/base.h
expect 0 "" "$scripts/check-source" "$tree"
mv "$tree"/src/mid/base_other.cpp "$tree"/src/mid/other.cpp
expect 1 "src/mid/other.cpp:2: member Base::Other defined outside the files of src/base/base.h" \
  "$scripts/check-source" "$tree"
}

log() {
# A log call with a bare module or level number; named ones pass.
reset_tree
printf 'void Log() { hvwlog_print(kModule, HVLOG_ERROR, "%%d", 2); }\n' > "$tree"/src/base/log.cpp
expect 0 "" "$scripts/check-source" "$tree"
printf 'void Log2() { hvwlog_print(6, HVLOG_ERROR, "x"); }\nvoid Log3() { hvwlog_enabled(kModule,\n 3); }\n' \
  >> "$tree"/src/base/log.cpp
expect 1 "src/base/log.cpp:2: log call with a bare module number 6
src/base/log.cpp:3: log call with a bare level number 3" "$scripts/check-source" "$tree"
# A secret wiped by hand instead of through util/secret_wipe.h.
reset_tree
printf 'void Forget(char* p) { explicit_bzero(p, 8); }\n' > "$tree"/src/base/forget.cpp
expect 1 "src/base/forget.cpp:1: call of explicit_bzero" "$scripts/check-source" "$tree"
}

texts() {
# A message text passed by number instead of by its name; names, variables,
# other arguments and non-text positions pass.
reset_tree
printf 'void A() { SetTexts(kMsgRebootOk, ok_text_, kMsgTimeout); }\nvoid B() { PostResultMessage(kMsgSuccess, kMsgFailed, kMsgTimeout, 2, 0xFFFFFFFFu, -1, nullptr); }\nvoid C() { GetMessageText(text, sizeof(text), Pick(3)); }\n' \
  > "$tree"/src/base/texts.cpp
expect 0 "" "$scripts/check-source" "$tree"
printf 'void D() { SetTexts(379, kMsgRebootFailed, kMsgRebootTimeout); }\nvoid E() { x->GetResultMessage(t, r, e,\n 12, 13, kMsgLoginTimeout, 0); }\nvoid F() { IPCUtils::MessageText( 545 ); }\nPtzRemoteTask(id, c, k, 537, kMsgFailed, kMsgTimeout) {}\n' \
  >> "$tree"/src/base/texts.cpp
expect 1 "src/base/texts.cpp:4: message text 379 passed to SetTexts by number
src/base/texts.cpp:5: message text 12 passed to GetResultMessage by number
src/base/texts.cpp:5: message text 13 passed to GetResultMessage by number
src/base/texts.cpp:7: message text 545 passed to MessageText by number
src/base/texts.cpp:8: message text 537 passed to PtzRemoteTask by number" "$scripts/check-source" "$tree"
}

states() {
# A state written as a bare number; names, comparisons and other fields pass.
reset_tree
printf 'void A() { SetState(kStateWait); if (state_ == 6) return; network_state_ = 2; }\n' > "$tree"/src/base/steps.cpp
expect 0 "" "$scripts/check-source" "$tree"
printf 'void B() { state_ = 6; }\nvoid C() { task.state_ =-1; }\n' >> "$tree"/src/base/steps.cpp
expect 1 "src/base/steps.cpp:2: state written as the number 6" "$scripts/check-source" "$tree"
expect 1 "src/base/steps.cpp:3: state written as the number -1" "$scripts/check-source" "$tree"
}

styles() {
# Object-name selectors of the style sheets (a .qss file, a form's styleSheet
# property, a sheet written in code) against the names the forms and the code
# create: the clean tree passes; a renamed form, and a selector naming nothing,
# fail with the selector's file and line. Colours in rule bodies, a "//" or a
# brace inside other strings and a name made from "%1" are no findings.
reset_tree
mkdir -p "$tree"/vms-client/App/forms "$tree"/vms-client/App/resources
cat > "$tree"/vms-client/App/forms/Notice.ui <<'UI'
<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Notice</class>
 <widget class="QDialog" name="Notice">
  <property name="styleSheet">
   <string notr="true">QLabel#labelPath { color: #fafbfc; }</string>
  </property>
  <layout class="QVBoxLayout" name="verticalLayout">
   <item>
    <widget class="QPushButton" name="btnClose"/>
   </item>
   <item>
    <widget class="QLabel" name="labelPath"/>
   </item>
  </layout>
 </widget>
</ui>
UI
cat > "$tree"/vms-client/App/resources/App.qss <<'QSS'
/* #commented { } names nothing and is no selector */
QDialog#Notice QPushButton#btnClose { image: url(:/close.svg); background: #ffffff; }
QDialog#Notice QLabel, QWidget#panel > QLabel#row2 { color: #333537; }
QSS
cat > "$tree"/vms-client/App/panel.cpp <<'CPP'
// setObjectName("ghost") in a comment names nothing.
void Build(QWidget* panel, QLabel* rows[3]) {
  panel->setObjectName(QStringLiteral("panel"));
  for (int i = 0; i < 3; ++i) rows[i]->setObjectName(QStringLiteral("row%1").arg(i));
  panel->setStyleSheet("QWidget#panel { border: 1px solid #e1e5eb; }"
                       "QLabel#row1 { color: #c9cfd8; }");
  Log("https://x/{#y}");
}
CPP
expect 0 "" "$scripts/check-style-names" "$tree"
expect 0 "" "$scripts/check-source" "$tree"

# The form's window renamed: the rules that name it by its old name style nothing.
sed -i 's/name="Notice"/name="NoticeDialog"/' "$tree"/vms-client/App/forms/Notice.ui
expect 1 "vms-client/App/resources/App.qss:2: selector QDialog#Notice names an object that no form or code creates
vms-client/App/resources/App.qss:3: selector QDialog#Notice names an object" "$scripts/check-style-names" "$tree"
expect 1 "vms-client/App/resources/App.qss:2: selector QDialog#Notice" "$scripts/check-source" "$tree"
sed -i 's/name="NoticeDialog"/name="Notice"/' "$tree"/vms-client/App/forms/Notice.ui

# A name only a comment gives; a child renamed in its form; a sheet in code
# naming what the code no longer names.
printf 'QLabel#ghost { color: red; }
' >> "$tree"/vms-client/App/resources/App.qss
sed -i 's/name="labelPath"/name="labelFolder"/' "$tree"/vms-client/App/forms/Notice.ui
sed -i 's/setObjectName(QStringLiteral("panel"))/setObjectName(QStringLiteral("board"))/' "$tree"/vms-client/App/panel.cpp
expect 1 "vms-client/App/resources/App.qss:4: selector QLabel#ghost names an object that no form or code creates
vms-client/App/forms/Notice.ui:6: selector QLabel#labelPath names an object
vms-client/App/panel.cpp:5: selector QWidget#panel names an object
vms-client/App/resources/App.qss:3: selector QWidget#panel names an object" "$scripts/check-style-names" "$tree"
}

shown() {
# The data folder as configured is read only where it is set, taken or shown;
# a path built on it anywhere else (a function of the same file, an inline
# accessor in a header, another file) is found; a word in a comment is not.
reset_tree
mkdir -p "$tree"/src/context "$tree"/vms-client/Wardline/shell/startup
cat > "$tree"/src/context/ipc_app_context.h <<'HDR'
#pragma once
class IPCAppContext {
 public:
  int SetDataPath(const char* path);
  int TakeDataFolder();
  int LoadDeploymentSettings();
  // Never hands out data_path_shown_ to build a path.
  const char* GetDataPath() const { return data_folder_; }

 private:
  char data_path_shown_[512] = {};
  char data_folder_[512] = {};
};
HDR
cat > "$tree"/src/context/ipc_app_context_setup.cpp <<'CPP'
#include "context/ipc_app_context.h"
int IPCAppContext::SetDataPath(const char* path) { return Copy(data_path_shown_, path); }
int IPCAppContext::TakeDataFolder() {
  if (Take(data_path_shown_, data_folder_) == 0) return 0;
  return Refuse("the data folder", data_path_shown_);
}
int IPCAppContext::LoadDeploymentSettings() { return Load(data_folder_); }
CPP
cat > "$tree"/vms-client/Wardline/shell/startup/ShellSession.h <<'HDR'
#pragma once
struct ShellFolders {
  char dataShown[260] = {};
  char dataTaken[260] = {};
};
HDR
cat > "$tree"/vms-client/Wardline/shell/startup/ShellSession.cpp <<'CPP'
#include "shell/startup/ShellSession.h"
void ShellSession::layOutFolders() {
  Format(folders_.dataShown, home, suffix);
  Take(folders_.dataShown, folders_.dataTaken);
}
// dataShown is what the notices show.
const char* ShellSession::logFolder() const { return folders_.dataTaken; }
CPP
expect 0 "" "$scripts/check-source" "$tree"
printf 'int IPCAppContext::ReadSettings() {\n  return Load(data_path_shown_);\n}\n' \
  >> "$tree"/src/context/ipc_app_context_setup.cpp
sed -i 's|{ return data_folder_; }|{ return data_path_shown_; }|' "$tree"/src/context/ipc_app_context.h
printf 'const char* AppGlobals::dataFolder() const { return session_->folders().dataShown; }\n' \
  > "$tree"/vms-client/Wardline/shell/startup/AppGlobals.cpp
expect 1 "src/context/ipc_app_context_setup.cpp:9: the data folder as configured (data_path_shown_) read outside
src/context/ipc_app_context.h:8: the data folder as configured (data_path_shown_) read outside
vms-client/Wardline/shell/startup/AppGlobals.cpp:1: the data folder as configured (dataShown) read outside" \
  "$scripts/check-source" "$tree"
}

layout() {
# The layout .clang-format describes.
reset_tree
cp "$scripts/../.clang-format" "$tree"/
printf '#include "base/base.h"\n#include "mid/mid.h"\nint Top() { return 0; }\n' > "$tree"/src/top/top.cpp
expect 0 "" "$scripts/check-source" "$tree"
printf 'int  Badly( int a ){return a;}\n' > "$tree"/src/base/bad.cpp
expect 1 "src/base/bad.cpp:1:.*layout differs from .clang-format" "$scripts/check-source" "$tree"
}

case "$family" in
  deps | shell | members | index | log | texts | states | styles | shown | layout) "$family" ;;
  *)
    echo "unknown family $family"
    exit 2
    ;;
esac
echo "check scripts ($family): every planted violation found, the clean tree passes"
