/*
 * Implements the debugging allocator. Each block is one malloc holding an mm_region record, the
 * caller's bytes and a tail fence, plus a separate mm_entry that lists it in g_regions under
 * g_mutex. Allocation fills the record and both fences before listing the block; free unlists it
 * under the lock, then checks the fences and releases both allocations outside it. Realloc,
 * calloc, the string copies and asprintf all go through __mm_alloc_region, so each block they
 * return is fenced and listed alike. The leak reports walk the list under the lock, checking live
 * blocks' fences, and each message goes through report with time, operation and line.
 */
#include "vant_mm.h"

#include <sys/time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "safe_list.h"

namespace {

// Since malloc's result suits any type and the record is a multiple of max_align_t, the caller's
// pointer suits any type too.
static_assert(sizeof(mm_region) % alignof(std::max_align_t) == 0,
              "caller's bytes must start on a boundary fit for any type");
static_assert(offsetof(mm_region, head_fence) + sizeof(uint32_t) == sizeof(mm_region),
              "caller's bytes must follow the head fence directly");

// A request of n bytes takes n + kOverhead from malloc; the record is 144 bytes (64 + 64 + four
// 4-byte fields), so 10 bytes cost 158.
constexpr size_t kOverhead = sizeof(mm_region) + sizeof(uint32_t);  // record and tail fence

// One per live block. The size is kept here too, so a damaged record cannot send the tail check
// outside the block.
struct mm_entry {
  mm_entry *next;
  mm_region *region;
  // Copied from the record at allocation; fence checks, realloc and both reports read this one,
  // never the record's.
  uint32_t size;
};

std::mutex g_mutex;   // every search and change of g_regions
safe_list g_regions;  // live blocks, oldest first

// The caller's pointer lies just past the record, which ends with the head fence.
char *user_of(mm_region *r) { return reinterpret_cast<char *>(r) + sizeof(mm_region); }

__attribute__((format(printf, 3, 4))) void report(const char *op, int line, const char *fmt, ...)
{
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm tm;
  localtime_r(&tv.tv_sec, &tm);
  flockfile(stdout);  // one message stays whole among other threads' output
  printf("%04d-%02d-%02d %02d:%02d:%02d.%03d ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
         tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  // op names the reporting function, e.g. __mm_free_region, and line is a line of this file, not
  // the caller's.
  printf("%s() %d  ", op, line);
  va_list ap;
  va_start(ap, fmt);
  vprintf(fmt, ap);
  va_end(ap);
  fflush(stdout);
  funlockfile(stdout);
}

#define MM_REPORT(...) report(__func__, __LINE__, __VA_ARGS__)

const char *or_empty(const char *s) { return s ? s : ""; }

void alloc_failed(const char *op, size_t size, const char *file, int line, const char *function)
{
  // The caller's file, function and line go into the text; the prefix names op.
  report(op, __LINE__, "Memory Allocation Failure - '%zu' bytes in function %s at line %d of %s\n",
         size, or_empty(function), line, or_empty(file));
}

// Reports damaged fences of a listed block in the words of operation op.
void check_fences(const char *op, const mm_entry *e)
{
  const mm_region *r = e->region;
  void *user = user_of(e->region);
  // The %.63s limits keep a message from reading past the 64-byte name fields if an overrun erased
  // their NUL.
  if (r->head_fence != MM_FENCE)
    report(op, __LINE__, "WARNING: Head fence violation at %p, in %.63s of %.63s, line %d\n", user,
           r->function, r->file, r->line);
  uint32_t tail;
  // memcpy because the tail fence may be unaligned, e.g. at user + 5 for a 5-byte block; the
  // entry's size keeps this read inside the block even if the record was overwritten.
  memcpy(&tail, static_cast<char *>(user) + e->size, sizeof tail);
  if (tail != MM_FENCE)
    report(op, __LINE__, "WARNING: Tail fence violation at %p, in %.63s of %.63s, line %d\n", user,
           r->function, r->file, r->line);
}

int is_block_of(void *node, void *ptr)
{
  // Only the exact address handed out matches; a pointer into the middle of a block does not.
  return user_of(static_cast<mm_entry *>(node)->region) == ptr;
}

// Caller holds g_mutex.
mm_entry *find_entry(void *ptr)
{
  // A null result means no listed block has that caller pointer.
  return static_cast<mm_entry *>(safe_list_find(&g_regions, is_block_of, ptr));
}

}  // namespace

void __mm_init(void)
{
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_regions.inited != 1)  // a second call must not forget the live blocks
    safe_list_init(&g_regions);
}

void *__mm_alloc_region(size_t size, const char *file, int line, const char *function)
{
  // The size must fit the 32-bit size fields and, with the overhead added, must not wrap size_t;
  // 0x100000000 is refused before any malloc.
  if (size > UINT32_MAX || size > SIZE_MAX - kOverhead) {
    alloc_failed(__func__, size, file, line, function);
    return nullptr;
  }
  // Record, caller's bytes and tail fence share one malloc; the entry is a second one, so either
  // may fail alone.
  auto *r = static_cast<mm_region *>(malloc(kOverhead + size));
  auto *e = static_cast<mm_entry *>(malloc(sizeof(mm_entry)));
  if (!r || !e) {
    // free(nullptr) does nothing, so whichever allocation succeeded is released.
    free(r);
    free(e);
    alloc_failed(__func__, size, file, line, function);
    return nullptr;
  }
  // Zeroing clears pad and the name fields before snprintf fills them.
  memset(r, 0, sizeof *r);
  // snprintf cuts names to 63 characters; null names become empty.
  snprintf(r->file, sizeof r->file, "%s", or_empty(file));
  snprintf(r->function, sizeof r->function, "%s", or_empty(function));
  r->line = line;
  r->size = static_cast<uint32_t>(size);
  r->head_fence = MM_FENCE;
  uint32_t fence = MM_FENCE;
  // memcpy because the tail fence may be unaligned.
  memcpy(user_of(r) + size, &fence, sizeof fence);
  e->region = r;
  e->size = r->size;
  {
    // The block is fully fenced before it is listed, so a concurrent report never sees a
    // half-filled record.
    std::lock_guard<std::mutex> lock(g_mutex);
    safe_list_push_tail(&g_regions, e);
  }
  return user_of(r);
}

void *__mm_malloc(size_t size, const char *file, int line, const char *function)
{
  return __mm_alloc_region(size, file, line, function);
}

void *__mm_calloc(size_t count, size_t size, const char *file, int line, const char *function)
{
  size_t total;
  bool overflow = __builtin_mul_overflow(count, size, &total);
  // Overflow or more than UINT32_MAX fails here; on overflow SIZE_MAX stands for the size in the
  // message, e.g. SIZE_MAX * 2.
  if (overflow || total > UINT32_MAX) {
    alloc_failed(__func__, overflow ? SIZE_MAX : total, file, line, function);
    return nullptr;
  }
  void *p = __mm_alloc_region(total, file, line, function);
  // Only the caller's bytes are zeroed; the fences stay.
  if (p)
    memset(p, 0, total);
  return p;
}

void *__mm_realloc(void *ptr, size_t size, const char *file, int line, const char *function)
{
  // A null pointer behaves like malloc.
  if (!ptr)
    return __mm_alloc_region(size, file, line, function);
  uint32_t old_size = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only the size is read under the lock; the copy below runs after it is released.
    if (mm_entry *e = find_entry(ptr))
      old_size = e->size;
  }
  // old_size 0 covers both an unlisted pointer and a listed zero-byte block: both are reported,
  // left as they are, and null is returned.
  if (old_size == 0) {
    MM_REPORT("WARNING: Realloc of unalloced memory at %p, in %s of %s, line %d\n", ptr,
              or_empty(function), or_empty(file), line);
    return nullptr;
  }
  // New block first, then copy, then release, so when allocation fails the old block is still
  // intact and listed.
  void *p = __mm_alloc_region(size, file, line, function);
  if (!p)
    return nullptr;
  // Copies the smaller size: growing 4 to 100 copies 4 bytes, shrinking to 2 copies 2 and leaves
  // the new tail fence whole.
  memcpy(p, ptr, std::min<size_t>(old_size, size));
  // The old block's fences are checked as it is freed, in the name of the realloc caller's
  // position.
  __mm_free_region(ptr, file, line, function);
  return p;
}

void __mm_free_region(void *ptr, const char *file, int line, const char *function)
{
  if (!ptr)  // as free(NULL)
    return;
  mm_entry *e;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    e = find_entry(ptr);
    // Unlisted under the same lock as the search, so two frees of one pointer cannot both find it;
    // the second reports freeing unused memory.
    if (e)
      safe_list_remove(&g_regions, e);
  }
  if (!e) {
    MM_REPORT("WARNING: Freeing unused memory at %p, in %s of %s, line %d\n", ptr,
              or_empty(function), or_empty(file), line);
    return;
  }
  // The entry is no longer listed, so its fences are checked and it is released outside the lock.
  check_fences(__func__, e);
  free(e->region);
  free(e);
}

void __mm_free(void *ptr, const char *file, int line, const char *function)
{
  __mm_free_region(ptr, file, line, function);
}

char *__mm_strdup(const char *s, const char *file, int line, const char *function)
{
  if (!s)
    return nullptr;
  // +1 copies the NUL too: "hello" takes 6 bytes.
  size_t n = strlen(s) + 1;
  auto *p = static_cast<char *>(__mm_alloc_region(n, file, line, function));
  if (p)
    memcpy(p, s, n);
  return p;
}

char *__mm_strndup(const char *s, size_t n, const char *file, int line, const char *function)
{
  if (!s)
    return nullptr;
  size_t len = strnlen(s, n);  // reads no further than n bytes
  // A NUL within n bytes gives len + 1; otherwise n bytes with the last turned into NUL. E.g.
  // ("abc", 3) gives "ab" in 3 bytes, ("ab", 10) gives "ab" in 3.
  size_t bytes = len < n ? len + 1 : n;
  if (bytes == 0)
    bytes = 1;  // room for the NUL
  auto *p = static_cast<char *>(__mm_alloc_region(bytes, file, line, function));
  if (p) {
    // bytes - 1 characters are copied and the NUL written here, so an unterminated source is never
    // read to its end.
    memcpy(p, s, bytes - 1);
    p[bytes - 1] = '\0';
  }
  return p;
}

int __mm_vasprintf(char **strp, const char *fmt, va_list ap, const char *file, int line,
                   const char *function)
{
  if (!strp)
    return -1;
  *strp = nullptr;
  // From here on any failure leaves *strp null.
  if (!fmt)
    return -1;
  va_list measure;
  // vsnprintf consumes a va_list, so the measuring pass uses a copy and ap stays usable for the
  // real write.
  va_copy(measure, ap);
  // A null buffer of size 0 only measures: the length without the NUL.
  int len = vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  if (len < 0)
    return -1;
  auto *p = static_cast<char *>(__mm_alloc_region(static_cast<size_t>(len) + 1, file, line, function));
  if (!p)
    return -1;
  // Writes exactly len characters plus the NUL into the block.
  vsnprintf(p, static_cast<size_t>(len) + 1, fmt, ap);
  *strp = p;
  // Returns the length without the NUL: "x=15" gives 4 in a 5-byte block.
  return len;
}

int __mm_asprintf(const char *file, int line, const char *function, char **strp, const char *fmt, ...)
{
  va_list ap;
  va_start(ap, fmt);
  int len = __mm_vasprintf(strp, fmt, ap, file, line, function);
  va_end(ap);
  return len;
}

int show_memory(void)
{
  MM_REPORT("\nLEAK DETAIL:\n");
  unsigned long long bytes = 0;
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The whole walk holds g_mutex, so other threads' allocations and frees wait until it ends.
    for (void *n = safe_list_first(&g_regions); n; n = safe_list_next(&g_regions, n)) {
      const mm_entry *e = static_cast<const mm_entry *>(n);
      const mm_region *r = e->region;
      check_fences(__func__, e);
      MM_REPORT("%10u bytes allocated in %20.63s at line %5d of %.63s\n", e->size, r->function,
                r->line, r->file);
      // Summed in unsigned long long so many blocks of up to 4 GiB each do not wrap the total.
      bytes += e->size;
      count++;
    }
  }
  MM_REPORT("%llu bytes allocated in %d allocations\n", bytes, count);
  return 0;
}

int show_memory_summary(void)
{
  MM_REPORT("\nLEAK SUMMARY:\n");
  struct Group {
    // Larger than the 64-byte record field, so a copied name is never cut further.
    char file[81];
    unsigned long long bytes;
    int count;
  };
  std::vector<Group> groups;  // oldest file first
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (void *n = safe_list_first(&g_regions); n; n = safe_list_next(&g_regions, n)) {
      const mm_entry *e = static_cast<const mm_entry *>(n);
      char file[sizeof e->region->file];
      // %.63s stops at 63 characters even if the record's name lost its NUL.
      snprintf(file, sizeof file, "%.63s", e->region->file);
      // Groups are kept in the order each file first appears among the live blocks, oldest first.
      auto g = std::find_if(groups.begin(), groups.end(),
                            [&](const Group &x) { return strcmp(x.file, file) == 0; });
      if (g == groups.end()) {
        groups.push_back(Group{});
        g = groups.end() - 1;
        snprintf(g->file, sizeof g->file, "%s", file);
      }
      g->bytes += e->size;
      g->count++;
    }
  }
  unsigned long long bytes = 0;
  int count = 0;
  // The reverse walk prints newest file first: one.c, two.c, then a long name come out long name,
  // two.c, one.c.
  for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
    MM_REPORT("%10llu bytes in %d allocations in file '%s'\n", g->bytes, g->count, g->file);
    bytes += g->bytes;
    count += g->count;
  }
  MM_REPORT("%llu bytes allocated in %d allocations\n", bytes, count);
  return 0;
}
