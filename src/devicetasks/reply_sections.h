// Whether a device reply held the sections a task reads. Several readers end
// with 0 whatever they found (a table filled only as far as the reply goes, a
// list of what is there), so a reply that left a section out, or sent a
// number or a text in its place, would read as an empty list and be shown as
// the device's state. The tasks that use such a reader ask one of these
// first and fail where the user sees it. Thread-safety: call them where the
// reader would be called (under the device-list lock); they take nothing from
// the reply.
#pragma once
#include <cstdint>
#include <initializer_list>

class HVWCOMMHLIPC;

// Plain sections (a device always sends them): 0 when the reply of comm_id
// carried module and each of sections in its form (no sections: the module
// alone); -1 and a log line naming the first that is missing or malformed.
int ReplyCarriesSections(HVWCOMMHLIPC* comm, int32_t comm_id, const char* module,
                         std::initializer_list<const char*> sections);
// Table sections (a device leaves an empty table out, and with it a module
// that holds nothing else): 0 when module and each of tables are either left
// out (an empty list) or in their form (an object, a list of rows); -1 and a
// log line otherwise (a module or a table sent as a number, a text or a list
// of numbers).
int ReplyCarriesTables(HVWCOMMHLIPC* comm, int32_t comm_id, const char* module,
                       std::initializer_list<const char*> tables);
