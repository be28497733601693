// Where the framework cannot get memory it must have, it says where and stops the process.
#pragma once

[[noreturn]] void vant_abort_no_memory(const char *file, int line);

#define VANT_CHECK_ALLOC(p)                      \
  do {                                           \
    if (!(p))                                    \
      vant_abort_no_memory(__FILE__, __LINE__);  \
  } while (0)
