#!/bin/sh
# Builds appconfig.db files as older versions of the program left them, with
# the sqlite3 command-line tool, in the folder given as the first argument:
# appconfig_vnone.db (no version key), appconfig_vneg1.db (version -1) and
# appconfig_v2.db. Each holds its credentials in clear and preview windows of
# the recorder (device 2) and the camera (device 1) of the dev.db fixtures.
set -eu
out=$1
mkdir -p "$out"

store() {
  # $1: the version statement, or nothing
  cat <<SQL
CREATE TABLE HVNVRAM(HVKEY TEXT PRIMARY KEY, IntValue INTEGER, StringValue TEXT);
$1
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('win/tray_on_close', 1);
INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES ('appVersionRemind/versionName', '1.2.3');
INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES ('Offline/Dev0/Username', 'admin');
INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES ('Offline/Dev0/Password', 'offline-secret');
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('Offline/Dev0/Active', 1);
INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES ('Online/Dev3/Password', 'online-secret');
INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES ('login/username', 'user@example.org');
INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES ('login/password', 'login-secret');
INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES ('bssid00:11:22:33:44:55/password', 'wifi-secret');
INSERT INTO HVNVRAM(HVKEY, StringValue) VALUES ('halvernIDuser@example.org/bizToken', 'token-secret');
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('online/previewwindow0/deviceId', 2);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('online/previewwindow0/channelId', -1);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('offline/previewwindow5/deviceId', 2);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('direct/previewwindow63/deviceId', 2);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('direct/previewwindow63/channelId', -1);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('online/previewwindow1/deviceId', 1);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('online/previewwindow1/channelId', -1);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('online/previewwindow2/deviceId', 2);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('online/previewwindow2/channelId', 3);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('offline/previewwindow7/deviceId', 99);
INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('offline/previewwindow7/channelId', -1);
SQL
}

make() {
  rm -f "$out/$1"
  sqlite3 "$out/$1"
}

store "" | make appconfig_vnone.db
store "INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('APPNVRAMVersion', -1);" | make appconfig_vneg1.db
store "INSERT INTO HVNVRAM(HVKEY, IntValue) VALUES ('APPNVRAMVersion', 2);" | make appconfig_v2.db
