// The device-node layer: plain system calls, except that ioctls on a node a simulated driver
// serves go to that driver.
#include "vant_dev.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "vant_dev_sim.h"

namespace {

std::mutex g_mu;
std::map<int, vant_dev_sim_ioctl_fn> g_served;  // open descriptors of simulated nodes

}  // namespace

int vant_dev_open(const char *path, int flags)
{
  int fd = open(path, flags);
  if (fd < 0)
    return -1;
  vant_dev_sim_ioctl_fn fn = vant_dev_sim_driver(path);
  if (fn) {
    std::lock_guard<std::mutex> lock(g_mu);
    g_served[fd] = fn;
  }
  return fd;
}

ssize_t vant_dev_read(int fd, void *buf, size_t len)
{
  return read(fd, buf, len);
}

int vant_dev_ioctl(int fd, unsigned long request, void *arg)
{
  vant_dev_sim_ioctl_fn fn = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_served.find(fd);
    if (it != g_served.end())
      fn = it->second;
  }
  if (fn)
    return fn(request, arg);
  return ioctl(fd, request, arg) == 0 ? 0 : -1;
}

int vant_dev_close(int fd)
{
  {
    std::lock_guard<std::mutex> lock(g_mu);
    g_served.erase(fd);
  }
  return close(fd);
}
