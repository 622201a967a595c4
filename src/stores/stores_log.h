// The stores' log calls: module 6 (the SDK context), errors at level 2.
#pragma once
#include "util/hvwlog.h"

constexpr int kStoresLogModule = 6;
constexpr int kStoresLogError = 2;

#define stores_log_error(...) hvwlog_print(kStoresLogModule, kStoresLogError, __VA_ARGS__)
