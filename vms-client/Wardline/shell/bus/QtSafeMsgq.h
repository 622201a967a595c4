// util/msgq.h for files that also include Qt: Qt defines "slots" as a keyword
// macro, and the queue registry has a field of that name.
#pragma once
#pragma push_macro("slots")
#undef slots
#include "util/msgq.h"
#pragma pop_macro("slots")
