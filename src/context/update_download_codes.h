// The installer download's message codes and failure reasons, as the download
// task posts them and the shell's self-update reads them. Constants only: no
// includes, so Qt code may include it anywhere.
#pragma once

enum {
  kUpdateMsgFinished = 181,
  kUpdateMsgFailed = 182,
  kUpdateMsgProgress = 183,
  kUpdateNetworkError = 192,
  kUpdateDigestMismatch = 193,
  kUpdateCancelled = 194,
  kUpdateDownloadError = 195,
};
