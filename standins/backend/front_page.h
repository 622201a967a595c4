// The front-end page the embedded browser shows: the current device-search range
// and the latest status of the back end, refreshed from /api/app/state.
#pragma once
#include <QByteArray>

QByteArray FrontPageHtml();
