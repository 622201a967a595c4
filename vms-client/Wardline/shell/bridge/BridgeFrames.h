// The text frames the WebSocket bridge and the front end exchange:
// {"message":"<name>", "data":<JSON value>}. Kept apart from the bridge's
// sockets so any frame text can be read on its own.
#pragma once
#include <QString>

// The frame the bridge sends: {"message":"<message>", "data":<data or "">}.
QString bridgeFrameOf(const QString& message, const QString& data);
// True for a front-end frame {"message":"downloadFile","data":{...,"isCompleted":true}};
// false for any other text.
bool isCompletedDownloadFrame(const QString& frame);
