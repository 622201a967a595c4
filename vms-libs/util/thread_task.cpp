/*
 * Gives each task its id and a Cancel that does nothing.
 */
#include "util/thread_task.h"

#include "util/idgen.h"

HVTHREADTASK::HVTHREADTASK() : id_(idgen_next(idgen_tasks())) {}
HVTHREADTASK::~HVTHREADTASK() = default;
int HVTHREADTASK::Cancel() { return 0; }
