// Feeds arbitrary bytes to a package joiner in arbitrary cuts, then checks that a message built
// from the same bytes survives the trip through packages and back.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vant_ipc_package.h"
#include "vant_log.h"

namespace {

struct Seen {
  size_t messages = 0;
  std::vector<uint8_t> last;
};

void on_package(void *, const vant_ipc_sock_package *pkg)
{
  if (pkg->head != VANT_IPC_SOCK_HEAD || pkg->sock_len < VANT_IPC_SOCK_HEADER_LEN ||
      pkg->sock_len > VANT_IPC_MAX_PACKAGE)
    abort();
}

void on_message(void *user, const vant_ipc_msg_package *hdr, const uint8_t *data, uint32_t len)
{
  if (hdr->msg_length != len + VANT_IPC_MSG_HEADER_LEN || data[len] != 0)
    abort();
  auto *seen = static_cast<Seen *>(user);
  seen->messages++;
  seen->last.assign(data, data + len);
}

const vant_ipc_join_ops kOps = {on_package, on_message};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  vant_log_set_level(VANT_LOG_CRIT);  // refusals are expected here by the million
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0)
    return 0;
  size_t cut = data[0] ? data[0] : size;
  data++;
  size--;

  vant_ipc_joiner j;
  vant_ipc_joiner_init(&j, 1u << 16);
  Seen seen;
  for (size_t off = 0; off < size; off += cut)
    vant_ipc_joiner_feed(&j, data + off, std::min(cut, size - off), &kOps, &seen);

  // The same bytes as one message: cut into packages and joined again, unchanged.
  vant_ipc_joiner_release(&j);
  vant_ipc_joiner_init(&j, static_cast<uint32_t>(std::max<size_t>(1u << 16, size + VANT_IPC_SOCK_HEADER_LEN)));
  seen = Seen{};
  uint8_t pkg[VANT_IPC_MAX_PACKAGE];
  uint32_t len = static_cast<uint32_t>(size);
  for (uint32_t k = 0; k < vant_ipc_package_count(len); k++) {
    int n = vant_ipc_server_build_sock_data(data, len, VANT_IPC_MSG_AT_REQ, 1, 2, k, pkg, sizeof pkg);
    if (n < 0 || vant_ipc_joiner_feed(&j, pkg, static_cast<size_t>(n), &kOps, &seen) != VANT_IPC_JOIN_OK)
      abort();
  }
  if (seen.messages != 1 || seen.last.size() != size || (size && memcmp(seen.last.data(), data, size)))
    abort();
  vant_ipc_joiner_release(&j);
  return 0;
}
