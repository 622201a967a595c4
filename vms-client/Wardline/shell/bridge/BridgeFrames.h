// The text frames the WebSocket bridge and the front end exchange:
// {"message":"<name>", "data":<JSON value>}. Kept apart from the bridge's
// sockets so any frame text can be read on its own.
#pragma once
#include <QJsonObject>
#include <QString>

// The frame the bridge sends: {"message":"<message>", "data":<data or "">}.
QString bridgeFrameOf(const QString& message, const QString& data);
// The JSON object of a frame: false (out untouched) for a text that is no JSON
// object or that names a key twice in one object; such a text never reaches
// Qt's JSON reader, which leaks the first value of a repeated key.
bool readBridgeFrame(const QString& frame, QJsonObject* out);
// True for a front-end frame {"message":"downloadFile","data":{...,"isCompleted":true}};
// false for any other text.
bool isCompletedDownloadFrame(const QString& frame);
