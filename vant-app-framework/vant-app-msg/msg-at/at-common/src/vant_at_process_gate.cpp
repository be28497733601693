// Command frames wait while start-up is still registering AT tables: a row found before its acts
// are in would be answered with a bare OK, and a row not in yet with an error.
#include <condition_variable>
#include <mutex>

#include "vant_at_process.h"
#include "vant_at_process_internal.h"

namespace {

// Never destroyed: the AT thread may wait here while the process exits.
struct gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool held = false;
};

gate &the_gate()
{
  static gate *g = new gate;
  return *g;
}

}  // namespace

void vant_at_hold_commands(void)
{
  gate &g = the_gate();
  std::lock_guard<std::mutex> lock(g.mutex);
  g.held = true;
}

void vant_at_release_commands(void)
{
  gate &g = the_gate();
  {
    std::lock_guard<std::mutex> lock(g.mutex);
    g.held = false;
  }
  g.opened.notify_all();
}

void vant_at_wait_commands_released(void)
{
  gate &g = the_gate();
  std::unique_lock<std::mutex> lock(g.mutex);
  g.opened.wait(lock, [&] { return !g.held; });
}
