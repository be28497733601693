// Debugging allocator that can stand in for the C library's allocation calls. Every block carries
// a record of where it was allocated and a guard word on each side of the caller's bytes, and
// every live block is listed, so that overruns, frees of foreign pointers and leaks get reported
// (on standard output). It never ends the process: a failed allocation gives null (or -1).
//
//   __mm_init();
//   char *p = static_cast<char *>(__mm_malloc(n, __FILE__, __LINE__, __func__));
//   __mm_free(p, __FILE__, __LINE__, __func__);
//   show_memory();
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum : uint32_t { MM_FENCE = 0xDEADBEEF };

// Placed in front of each block; the caller's bytes start right after head_fence, on a boundary
// fit for any type, and the tail fence follows the last of them unaligned.
struct mm_region {
  char file[64];      // cut to 63 characters
  char function[64];  // cut to 63 characters
  int32_t line;
  uint32_t size;      // as asked for by the caller
  uint32_t pad;       // keeps the caller's bytes aligned
  uint32_t head_fence;
};

void __mm_init(void);

void *__mm_alloc_region(size_t size, const char *file, int line, const char *function);
void *__mm_malloc(size_t size, const char *file, int line, const char *function);
void *__mm_calloc(size_t count, size_t size, const char *file, int line, const char *function);
void *__mm_realloc(void *ptr, size_t size, const char *file, int line, const char *function);
void __mm_free_region(void *ptr, const char *file, int line, const char *function);
void __mm_free(void *ptr, const char *file, int line, const char *function);

char *__mm_strdup(const char *s, const char *file, int line, const char *function);
// At most n bytes in all, the terminating NUL included (one byte when n is 0).
char *__mm_strndup(const char *s, size_t n, const char *file, int line, const char *function);
int __mm_asprintf(const char *file, int line, const char *function, char **strp, const char *fmt, ...)
    __attribute__((format(printf, 5, 6)));
int __mm_vasprintf(char **strp, const char *fmt, va_list ap, const char *file, int line,
                   const char *function) __attribute__((format(printf, 2, 0)));

// Every live block with where it was allocated, then the totals. Return 0.
int show_memory(void);
// Live bytes and blocks per source file, newest file first, then the totals. Return 0.
int show_memory_summary(void);
