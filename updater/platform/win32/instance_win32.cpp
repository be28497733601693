#include "platform_instance.h"
#include "win32_api.h"

namespace mfplat {

bool TakeInstanceGuard()
{
  // The handle stays open for the life of the process.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Modflash_Instance");
  return !(mutex && GetLastError() == ERROR_ALREADY_EXISTS);
}

}  // namespace mfplat
