// Helpers of the share request records (share_list_context_requests.cpp): the
// relay addresses and request URLs of a social share, its uploader key and its
// expiry. Stateless and thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>

#include "devicemodel/share_info.h"

// "<scheme><host>:<port>..." into host and port; 0, -1 when url is not of that form.
int share_relay_address(const char* url, const char* scheme, char* host, size_t host_cap, int32_t* port);
// The relay and local request URLs of a social share: with_channels for a
// recorder or multi-channel camera, api_13 when the device speaks streaming API
// 1.3 or later, stream4 when it lists stream capability 4. 0, -1 when cut.
int share_social_urls(char* relay, size_t relay_cap, char* local, size_t local_cap, const char* device_id,
                      int with_channels, int32_t channel, int api_13, int stream4);
// A random version-4 UUID as 32 lower-case hex digits (cap at least 33). 0 or -1.
int share_uploader_key(char* out, size_t cap);
// Seconds from now_s (seconds since 1970) to the social share's expiry read as
// local time; negative once it passed.
int32_t share_seconds_until(const IPCShareInfo* entry, int64_t now_s);
