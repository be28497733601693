// Test hook of vant_ds_exec, for tests only: product code never replaces the wait.
#pragma once

#include <poll.h>

// The wait on the child's pipes: poll(2), whose time-out is the silence limit. A test that drives
// the silence clock puts a wait of its own here; nullptr puts poll back.
typedef int (*vant_ds_test_wait_fn)(struct pollfd *fds, nfds_t count, int timeout_ms);
void vant_ds_test_hook_set_wait(vant_ds_test_wait_fn wait);
