// The text frames the WebSocket bridge and the front end exchange:
// {"message":"<name>", "data":<JSON value>}, and what the bridge makes of a
// message from the front end. Kept apart from the bridge's sockets so any
// frame text can be read on its own. No state of their own; any thread.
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

// What a message from the front end asks of the bridge: a finished download is
// reported; any other message asks nothing.
enum class FrontEndRequest { kNothing, kDownloadDone };
// The bridge's reading of one message from the front end as the WebSocket layer
// hands it over (decoded text), logged at the info level on the way.
FrontEndRequest readFrontEndMessage(const QString& message);
