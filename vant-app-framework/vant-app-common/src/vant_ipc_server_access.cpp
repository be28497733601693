// Who may connect to the IPC socket. The socket accepts commands that change the system, so
// only root and, when set, the members of one group are served.
#include <grp.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "vant_ipc_server.h"
#include "vant_log.h"

namespace {

// has_group in bit 32, the group id below it.
std::atomic<uint64_t> g_access{0};

}  // namespace

int vant_ipc_set_client_group(const char *name)
{
  if (!name || !*name) {
    g_access.store(0);
    return 0;
  }
  std::vector<char> buf(16384);
  group grp = {};
  group *found = nullptr;
  int rc;
  while ((rc = getgrnam_r(name, &grp, buf.data(), buf.size(), &found)) == ERANGE && buf.size() < (1u << 20))
    buf.resize(buf.size() * 2);
  if (rc != 0 || !found) {
    VANT_LOG(VANT_LOG_ERR, "ipc client group %s not found, only root may connect\n", name);
    g_access.store(0);
    return -1;
  }
  g_access.store((uint64_t{1} << 32) | found->gr_gid);
  return 0;
}

vant_ipc_access vant_ipc_get_access(void)
{
  uint64_t v = g_access.load();
  return {(v >> 32) != 0, static_cast<gid_t>(v & 0xFFFFFFFFu)};
}

int vant_ipc_peer_allowed(uid_t uid, gid_t gid, const gid_t *groups, int ngroups,
                          const vant_ipc_access *access)
{
  if (uid == 0)
    return 1;
  if (!access || !access->has_group)
    return 0;
  if (gid == access->group)
    return 1;
  for (int i = 0; groups && i < ngroups; i++)
    if (groups[i] == access->group)
      return 1;
  return 0;
}
