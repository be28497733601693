#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform_files.h"
#include "platform_instance.h"
#include "platform_text.h"

namespace mfplat {

bool TakeInstanceGuard()
{
  std::string path = WideToAnsi(NativePath(ProgramDirectory() + L"Modflash_Instance.lock"));
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return true;  // like a mutex that cannot be made: the run goes on
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  return true;  // fd stays open: the lock lasts until the process ends
}

}  // namespace mfplat
