// The stores' log calls: the SDK context's module, errors at HVLOG_ERROR.
#pragma once
#include "util/hvwlog.h"

constexpr int kStoresLogModule = HVLOG_MODULE_CONTEXT;

#define stores_log_error(...) hvwlog_print(kStoresLogModule, HVLOG_ERROR, __VA_ARGS__)
