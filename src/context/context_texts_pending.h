// The few English message texts the context core needs until the localized
// message-text table joins this folder; then these calls are replaced by it
// and this unit goes. Thread-safe (constant data).
#pragma once
#include <cstddef>
#include <cstdint>

// Copies text `id` (ids outside the table give the table's last text). 0.
int pending_message_text(char* out, size_t cap, int32_t id);
// Looks for the record with this id: tries > 0 looks 1 ms apart, 0 one look,
// < 0 until found. 0 found; -2 not in time; -1 another queue error.
struct HVMESSAGE;
struct msgq;
int pending_wait_for_result(uint32_t id, int32_t tries, HVMESSAGE* out, msgq* queue);
// Engine codes as task results: -6 -> -16, -5 -> -15, -2 stays, other non-zero -1.
int32_t pending_map_comm_result(int32_t code);
// pending_wait_for_result, then the found record's code mapped as above and its
// value as the server code (a zero result with a server code becomes -10).
// Not found: the wait's code, error 0. *error (may be null) gets the server code.
int pending_wait_for_result_code(int32_t* error, uint32_t id, int32_t tries, HVMESSAGE* out, msgq* queue);
