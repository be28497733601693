// How a connection waits for a lock another process holds on its file (a tool reading the
// settings). Each lock is waited for up to kDmBusyWaitMs, then the statement fails with
// SQLITE_BUSY. While a start wait is open on the thread, every lock is waited for until the one
// deadline of that start instead, and the first wait of each connection is logged: a file that is
// only busy at start is waited for, not taken for damaged.
#pragma once

#include <sqlite3.h>

#include <chrono>

constexpr int kDmBusyWaitMs = 2000;
constexpr int kDmStartBusyWaitMs = 15000;

// The wait of one connection; it stays where it is while the connection is open.
struct dm_busy_wait {
  sqlite3 *db = nullptr;
  bool logged = false;
  std::chrono::steady_clock::time_point until{};
};

// Makes db wait for locks as above.
void dm_busy_wait_on(sqlite3 *db, dm_busy_wait *wait);

// How many locks connections of this thread have given up waiting for. A step that raised it
// failed, or may have failed, because a file was busy.
unsigned dm_busy_given_up(void);

// The start's longer wait, on this thread, for the life of the object: kDmStartBusyWaitMs in all,
// however many files and locks it waits for.
class dm_start_wait {
 public:
  dm_start_wait();
  ~dm_start_wait();
  dm_start_wait(const dm_start_wait &) = delete;
  dm_start_wait &operator=(const dm_start_wait &) = delete;
};
