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
