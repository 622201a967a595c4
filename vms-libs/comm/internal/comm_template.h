// Request templates: "[comm key group ( subkey ... ) ... [comm2 ...] : 1 3"
// read against the schema into a request's comm list and key lists (the
// instance numbers after ":" name the table rows a delete takes). Pure
// functions of the schema and the request; the caller guards the request.
#pragma once

#include "comm/comm_config.h"
#include "comm/internal/comm_method.h"

// Fills m's comms and key lists from tmpl, whose first comm is comm (null when
// tmpl names its own with "[name"); 0, or -1 (and the return of the failing
// comm's key list) with a log line naming owner. logLevel is the engine's.
int comm_parse_template(const CommConfig* schema, const void* owner, int logLevel, CommMethod* m, const char* tmpl,
                        const char* comm);
// Fills key list listIdx of m from the key part of one comm (index commIdx).
int comm_parse_key_list(const CommConfig* schema, const void* owner, CommMethod* m, int listIdx, int commIdx,
                        const char* keyPart);
