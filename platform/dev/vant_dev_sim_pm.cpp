// The pm ioctls as requests to the simulated modem's "pm" service, one short-lived client each.
#include "vant_dev_sim_pm.h"

#include <cerrno>
#include <cstring>

#include "vant_dev_sim_call.h"
#include "vant_pm_sim_v01.h"

namespace {

struct pm_request {
  unsigned long code;
  size_t record;  // bytes of the record the caller passes
  bool reads;     // the driver fills the level field
  size_t level_at;
};

const pm_request k_requests[] = {
    {0x40044C00ul, 8, false, 0}, {0x40084C01ul, 8, true, 1}, {0x40084C03ul, 8, false, 0},
    {0x40044C04ul, 12, false, 0}, {0x40044C05ul, 4, true, 0},
};

}  // namespace

int vant_dev_sim_pm_ioctl(unsigned long request, void *arg)
{
  const pm_request *row = nullptr;
  for (const auto &r : k_requests)
    if (r.code == request)
      row = &r;
  if (!row || !arg) {
    errno = row ? EFAULT : ENOTTY;
    return -1;
  }
  vant_pm_sim_req req;
  memset(&req, 0, sizeof req);
  memcpy(&req, arg, row->record);
  vant_pm_sim_resp resp;
  memset(&resp, 0, sizeof resp);
  if (vant_dev_sim_call(vant_pm_sim_get_service_object(), static_cast<unsigned>(request & 0xffff), &req,
                        static_cast<unsigned>(row->record), &resp, sizeof resp) != 0)
    return -1;
  if (row->reads)
    static_cast<int32_t *>(arg)[row->level_at] = resp.level;
  return 0;
}
