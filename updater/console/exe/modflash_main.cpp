// The entry point of Modflash: wide arguments on Windows, the locale's bytes elsewhere.
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "console_app.h"
#include "platform_text.h"

#ifndef _WIN32
#include "platform_driven_clock.h"
#endif

#ifdef _WIN32
#include "window_mode.h"

int wmain(int argc, wchar_t **argv)
{
  SetWindowMode(RunWindowMode);
  return ModflashMain(argc, argv);
}
#else
int main(int argc, char **argv)
{
  mfplat::UseDrivenClock();  // only where a test names its clock
  std::vector<std::wstring> args;
  for (int i = 0; i < argc; ++i)
    args.push_back(mfplat::AnsiToWide(argv[i]));
  std::vector<wchar_t *> ptrs;
  for (std::wstring &a : args)
    ptrs.push_back(&a[0]);
  ptrs.push_back(nullptr);
  return ModflashMain(argc, ptrs.data());
}
#endif
