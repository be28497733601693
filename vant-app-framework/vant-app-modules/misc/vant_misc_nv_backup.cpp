// The NV change backup: the last whole NV change report of the modem, kept as SIMLOCK_INFO for a
// later start to put back. A report the store refuses stays in memory and is written again on a
// timer until the store takes it or a newer report replaces it: the modem does not send it again.
#include <mutex>
#include <utility>
#include <vector>

#include "vant_dm_setting.h"
#include "vant_log.h"
#include "vant_misc_internal.h"
#include "vant_timer.h"

namespace {

constexpr int32_t kRetrySeconds = 10;

std::mutex g_lock;
std::vector<unsigned char> g_pending;  // the refused report; empty when none
vant_timer g_retry;

void retry(void *);

// Caller holds g_lock.
void arm_retry()
{
  if (g_retry.state == VANT_TIMER_NONE) {
    g_retry.it_value = {kRetrySeconds, 0};
    g_retry.it_interval = {0, 0};
    g_retry.cb = {retry, nullptr};
    if (vant_timer_create(&g_retry) != 0) {
      VANT_LOG(VANT_LOG_ERR, "nv change report retry timer not created\n");
      return;
    }
  }
  if (vant_timer_start(&g_retry) != 0)
    VANT_LOG(VANT_LOG_ERR, "nv change report retry timer not started\n");
}

// Caller holds g_lock.
void store_locked(std::vector<unsigned char> report)
{
  const vant_dm_write_item items[] = {
      {MISC_DATA_SIMLOCK_INFO_ID, report.data(), static_cast<int32_t>(report.size())}};
  int rc = vant_dm_write_setting(&g_misc_dm, items, 1, nullptr);
  if (rc == 0) {
    g_pending.clear();
    VANT_LOG(VANT_LOG_DEBUG, "nv change report stored\n");
    return;
  }
  VANT_LOG(VANT_LOG_ERR, "write simlock info faild:%d\n", rc);
  g_pending = std::move(report);
  arm_retry();
}

void retry(void *)
{
  std::lock_guard<std::mutex> hold(g_lock);
  if (!g_pending.empty())
    store_locked(g_pending);
}

}  // namespace

void vant_misc_nv_backup_store(const void *report, size_t size)
{
  const auto *bytes = static_cast<const unsigned char *>(report);
  std::lock_guard<std::mutex> hold(g_lock);
  store_locked(std::vector<unsigned char>(bytes, bytes + size));
}
