// The front-end page the embedded browser shows: the current device-search range
// and the latest status of the back end, sent by /api/app/state/events.
#pragma once
#include <QByteArray>

QByteArray FrontPageHtml();
