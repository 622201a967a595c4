// The log module of the shell's process supervision (shared with the bridge
// and the status client).
#pragma once

constexpr int kHvProcessLogModule = 1;
