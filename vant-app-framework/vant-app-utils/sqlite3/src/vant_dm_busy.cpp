/*
 * Gives each SQLite connection a busy handler that sleeps in growing steps until a deadline, then
 * lets the statement fail with SQLITE_BUSY and counts the give-up in a thread-local counter. The
 * deadline is fixed on the first call for each lock (count 0): kDmBusyWaitMs from then, or the
 * thread's start deadline while a dm_start_wait lives. The wait object must outlive the
 * connection, since the handler reads it on every call.
 */
#include "vant_dm_busy.h"

#include <algorithm>

#include "vant_log.h"

namespace {

using clock_type = std::chrono::steady_clock;

thread_local bool g_in_start = false;
thread_local clock_type::time_point g_start_until{};
thread_local unsigned g_given_up = 0;

// Short sleeps first, as SQLite's own busy timeout takes them: most locks are held for a moment.
int pause_ms(int count)
{
  static const int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  const int n = static_cast<int>(sizeof kPauses / sizeof kPauses[0]);
  return kPauses[std::min(count, n - 1)];
}

int on_busy(void *arg, int count)
{
  auto *wait = static_cast<dm_busy_wait *>(arg);
  const clock_type::time_point now = clock_type::now();
  if (count == 0) {
    wait->until = g_in_start ? g_start_until : now + std::chrono::milliseconds(kDmBusyWaitMs);
    if (g_in_start && now < wait->until && !wait->logged) {
      const char *path = sqlite3_db_filename(wait->db, "main");
      VANT_LOG(VANT_LOG_WARN, "database %s busy, waiting\n", path ? path : "");
      wait->logged = true;
    }
  }
  if (now >= wait->until) {
    g_given_up++;
    return 0;
  }
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(wait->until - now).count();
  // Never sleeps past the deadline by more than a millisecond: at count 3 the step is 10 ms, but
  // with 4 ms left it sleeps 5.
  sqlite3_sleep(static_cast<int>(std::min<long long>(pause_ms(count), left + 1)));
  return 1;
}

}  // namespace

void dm_busy_wait_on(sqlite3 *db, dm_busy_wait *wait)
{
  wait->db = db;
  sqlite3_busy_handler(db, on_busy, wait);
}

unsigned dm_busy_given_up(void)
{
  return g_given_up;
}

dm_start_wait::dm_start_wait()
{
  g_in_start = true;
  g_start_until = clock_type::now() + std::chrono::milliseconds(kDmStartBusyWaitMs);
}

dm_start_wait::~dm_start_wait()
{
  g_in_start = false;
}
