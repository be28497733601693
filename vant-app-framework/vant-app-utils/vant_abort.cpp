/*
 * Prints the failing source position, flushes standard output, then aborts.
 */
#include "vant_abort.h"

#include <cstdio>
#include <cstdlib>

void vant_abort_no_memory(const char *file, int line)
{
  printf("%s, line: %d\n", file, line);
  fflush(stdout);
  abort();
}
