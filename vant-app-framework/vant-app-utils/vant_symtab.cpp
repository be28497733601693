/*
 * Keeps string-keyed chained hash tables that callers reach through integer handles. Each handle
 * indexes a process-wide slot array that holds a pointer to its table. A shared_mutex guards that
 * array: symOpen and symDestroy take it exclusively, because taking a slot can realloc the array,
 * while lookups hold it shared only long enough to fetch the table pointer. A table's buckets and
 * symbols take no lock. One process-wide iteration position serves symIterFirst and symIterNext,
 * and symRemove and symDestroy adjust it when they free what it refers to.
 */
#include "vant_symtab.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace {

enum { SLOT_GROWTH = 16 };

vant_sym_slots g_tables;  // handle -> vant_symtab
int g_bound;              // one more than the highest handle in use
// Counts symModuleInit calls not yet matched by symModuleDone.
int g_open_count;
// Guards the handle slots: opening a table may move the slot array while other threads look up
// keys in their own tables. A table's symbols are guarded by whoever shares that table.
std::shared_mutex g_slots_lock;

// The one iteration position of the process.
struct {
  const vant_symtab *table;
  int bucket;     // bucket of the symbol returned last
  vant_sym *next; // symbol after it in the same bucket
} g_iter;

vant_symtab *table_of(int handle)
{
  // Only the slot read is under the lock. The table lives in its own allocation, which stays in
  // place when the slot array moves.
  std::shared_lock<std::shared_mutex> lock(g_slots_lock);
  if (handle < 0 || handle >= g_bound || !g_tables.slot[handle].taken)
    return nullptr;
  return static_cast<vant_symtab *>(g_tables.slot[handle].ptr);
}

bool is_prime(int n)
{
  // Among even numbers only 2 is prime. The test d <= n / d checks divisors up to the square root
  // without computing d * d. The value 1 passes as prime, but vant_sym_bucket_count returns sizes
  // of 3 and below before asking.
  if (n % 2 == 0)
    return n == 2;
  for (int d = 3; d <= n / d; d += 2)
    if (n % d == 0)
      return false;
  return true;
}

int slot_take(vant_sym_slots *slots)
{
  // Grows by SLOT_GROWTH only when every slot is taken, and zeroes the new slots so they read as
  // free. If realloc fails, the old array stays in place. Example: with 16 of 16 slots taken,
  // capacity becomes 32 and handle 16 is returned.
  if (slots->used == slots->capacity) {
    int capacity = slots->capacity + SLOT_GROWTH;
    auto *grown = static_cast<vant_sym_slot *>(
        realloc(slots->slot, static_cast<size_t>(capacity) * sizeof(vant_sym_slot)));
    if (!grown)
      return -1;
    memset(grown + slots->capacity, 0, SLOT_GROWTH * sizeof(vant_sym_slot));
    slots->slot = grown;
    slots->capacity = capacity;
  }
  // The lowest free index is taken first, so freed handles are reused before new ones.
  for (int i = 0; i < slots->capacity; i++) {
    if (!slots->slot[i].taken) {
      slots->slot[i].taken = 1;
      slots->slot[i].ptr = nullptr;
      slots->used++;
      return i;
    }
  }
  return -1;  // not reached: used < capacity here
}

vant_sym *bucket_find(const vant_symtab *t, const char *key, vant_sym ***link_out)
{
  // nbuckets is at least 1, so the modulo is defined. link walks the addresses of the chain
  // pointers and ends either on the pointer that holds the match or on the null at the chain's
  // end. Callers use it to unlink or to append.
  vant_sym **link = &t->buckets[vant_sym_hash(key) % static_cast<uint32_t>(t->nbuckets)];
  for (; *link; link = &(*link)->next) {
    const char *name = (*link)->name.payload.str;
    // Comparing the first byte skips most strcmp calls.
    if (name[0] == key[0] && strcmp(name, key) == 0)
      break;
  }
  if (link_out)
    *link_out = link;
  return *link;
}

void sym_free(vant_sym *s)
{
  // Frees the owned key copy and any owned string content before freeing the symbol itself.
  symValueClear(&s->name);
  symValueClear(&s->content);
  free(s);
}

// The first symbol at or after bucket b, with the position moved past it.
vant_sym *iter_from(const vant_symtab *t, int b)
{
  for (; b < t->nbuckets; b++) {
    if (t->buckets[b]) {
      g_iter.bucket = b;
      g_iter.next = t->buckets[b]->next;
      return t->buckets[b];
    }
  }
  // At the end, bucket is set to nbuckets, so a further symIterNext starts past the last bucket
  // and returns null again.
  g_iter.bucket = t->nbuckets;
  g_iter.next = nullptr;
  return nullptr;
}

}  // namespace

uint32_t vant_sym_hash(const char *key)
{
  // Each byte, read as unsigned, is added after a shift of 0, 7, 14, 21, 4, 11, ... bits, with the
  // shift taken modulo 24, and the sum wraps at 32 bits. Example "abc": 97 + (98 << 7) + (99 <<
  // 14) = 97 + 12544 + 1622016 = 1634657.
  uint32_t sum = 0;
  unsigned shift = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(key); *p; p++) {
    sum += static_cast<uint32_t>(*p) << shift;
    shift = (shift + 7) % 24;
  }
  return sum;
}

int vant_sym_bucket_count(int size)
{
  // Sizes 1 to 3 are kept as they are. Larger sizes step down to the nearest prime, for example
  // 1024 to 1021 and 25 to 23.
  if (size <= 0)
    return 1;
  int n = size;
  while (n > 3 && !is_prime(n))
    n--;
  return n;
}

const vant_symtab *vant_sym_table(int handle)
{
  return table_of(handle);
}

int symSlotAllocBlock(vant_sym_slots *slots, int *bound, int size)
{
  int slot = slot_take(slots);
  if (slot < 0)
    return -1;
  if (size > 0) {
    void *block = calloc(1, static_cast<size_t>(size));
    if (!block) {
      // Going through symSlotFree also lowers the used count and recomputes *bound, which has not
      // been raised yet.
      symSlotFree(slots, bound, slot);
      return -1;
    }
    slots->slot[slot].ptr = block;
  }
  if (*bound <= slot)
    *bound = slot + 1;
  return slot;
}

void *symSlotFree(vant_sym_slots *slots, int *bound, int slot)
{
  // A slot out of range or already free returns null and changes nothing.
  if (slot < 0 || slot >= slots->capacity || !slots->slot[slot].taken)
    return nullptr;
  void *ptr = slots->slot[slot].ptr;
  slots->slot[slot].ptr = nullptr;
  slots->slot[slot].taken = 0;
  slots->used--;
  int b = 0;
  // Scans down from the top for the highest slot still taken. Example: with slots 0 and 1 taken,
  // freeing 1 gives a bound of 1, while freeing 0 instead keeps it at 2.
  for (int i = slots->capacity - 1; i >= 0; i--) {
    if (slots->slot[i].taken) {
      b = i + 1;
      break;
    }
  }
  *bound = b;
  // The array is released with its last slot, so capacity drops to 0 and the next take starts a
  // new array.
  if (slots->used == 0) {
    free(slots->slot);
    slots->slot = nullptr;
    slots->capacity = 0;
  }
  return ptr;
}

int symOpen(int size)
{
  // The lock is held exclusively for the whole call, since slot_take may move the slot array that
  // readers index.
  std::unique_lock<std::shared_mutex> lock(g_slots_lock);
  int handle = slot_take(&g_tables);
  if (handle < 0)
    return -1;
  auto *t = static_cast<vant_symtab *>(calloc(1, sizeof(vant_symtab)));
  if (t) {
    t->nbuckets = vant_sym_bucket_count(size);
    t->buckets = static_cast<vant_sym **>(calloc(static_cast<size_t>(t->nbuckets), sizeof(vant_sym *)));
  }
  // If either allocation fails, the handle is given back.
  if (!t || !t->buckets) {
    free(t);
    symSlotFree(&g_tables, &g_bound, handle);
    return -1;
  }
  g_tables.slot[handle].ptr = t;
  if (g_bound <= handle)
    g_bound = handle + 1;
  return handle;
}

vant_sym *symLookup(int handle, const char *key)
{
  const vant_symtab *t = table_of(handle);
  // Empty keys are refused here, even though symAdd stores them.
  if (!t || !key || !key[0])
    return nullptr;
  return bucket_find(t, key, nullptr);
}

vant_sym *symAdd(int handle, const char *key, vant_sym_value value, int arg)
{
  const vant_symtab *t = table_of(handle);
  vant_sym **link = nullptr;
  vant_sym *s = (t && key) ? bucket_find(t, key, &link) : nullptr;
  if (s) {
    // The old content is cleared first so that an owned string is freed. The symbol keeps its
    // place in its chain.
    if (s->content.valid)
      symValueClear(&s->content);
    s->content = value;
    s->arg = arg;
    return s;
  }
  if (t && key) {
    s = static_cast<vant_sym *>(calloc(1, sizeof(vant_sym)));
    // The table keeps its own copy of the key, so the caller's key string is not referenced after
    // the call.
    if (s)
      s->name = symValueStr(key, VANT_SYM_STR_COPY);
    if (s && s->name.valid) {
      s->content = value;
      s->arg = arg;
      *link = s;  // link is the empty end of the key's chain
      return s;
    }
    // name is invalid on this path, so only the block itself is freed; free of a null s does
    // nothing.
    free(s);
  }
  symValueClear(&value);  // the table was given an owned string it cannot keep
  return nullptr;
}

int symRemove(int handle, const char *key)
{
  const vant_symtab *t = table_of(handle);
  vant_sym **link = nullptr;
  vant_sym *s = (t && key) ? bucket_find(t, key, &link) : nullptr;
  if (!s)
    return -1;
  *link = s->next;
  if (g_iter.next == s)  // keep a running iteration off the freed symbol
    g_iter.next = s->next;
  sym_free(s);
  return 0;
}

void symDestroy(int handle)
{
  vant_symtab *t = table_of(handle);
  if (!t)
    return;
  // Symbols are freed without the slot lock; only giving the handle back takes it.
  for (int b = 0; b < t->nbuckets; b++) {
    for (vant_sym *s = t->buckets[b]; s;) {
      vant_sym *next = s->next;
      sym_free(s);
      s = next;
    }
  }
  // An iteration running over this table is reset, so it cannot continue into freed symbols.
  if (g_iter.table == t)
    g_iter = {};
  free(t->buckets);
  {
    std::unique_lock<std::shared_mutex> lock(g_slots_lock);
    symSlotFree(&g_tables, &g_bound, handle);
  }
  free(t);
}

vant_sym *symIterFirst(int handle)
{
  const vant_symtab *t = table_of(handle);
  // The position is reset even for a handle without a table. Every later symIterNext then returns
  // null until a new symIterFirst.
  g_iter = {};
  if (!t)
    return nullptr;
  g_iter.table = t;
  return iter_from(t, 0);
}

vant_sym *symIterNext(int handle)
{
  const vant_symtab *t = table_of(handle);
  // Only the table passed to symIterFirst can continue the iteration.
  if (!t || t != g_iter.table)
    return nullptr;
  if (vant_sym *s = g_iter.next) {
    g_iter.next = s->next;
    return s;
  }
  return iter_from(t, g_iter.bucket + 1);
}

vant_sym_value symValueInt(int value)
{
  // Zero-initialising first keeps the unused payload bytes at 0, so raw holds nothing but the
  // int's bits.
  vant_sym_value v{};
  v.payload.int_val = value;
  v.type = VANT_SYM_INT;
  v.valid = 1;
  return v;
}

vant_sym_value symValuePtr(void *ptr)
{
  vant_sym_value v{};
  v.payload.ptr = ptr;
  v.type = VANT_SYM_POINTER;
  v.valid = 1;
  return v;
}

vant_sym_value symValueStr(const char *text, int flags)
{
  vant_sym_value v{};
  if (flags & VANT_SYM_STR_COPY) {
    v.payload.str = symStrCopy(text);
    // A failed copy yields an all-zero, invalid value.
    if (!v.payload.str)
      return vant_sym_value{};
    v.owned = 1;
  } else {
    // The text is borrowed, so the caller keeps it alive for as long as the value is used.
    v.payload.str = const_cast<char *>(text);
  }
  v.type = VANT_SYM_STRING;
  v.valid = 1;
  return v;
}

void symValueClear(vant_sym_value *value)
{
  if (!value)
    return;
  // Only owned strings are freed; borrowed strings and pointers are left to their owners. The
  // value is then zeroed, which makes it invalid with type VANT_SYM_NONE.
  if (value->owned && value->type == VANT_SYM_STRING)
    free(value->payload.str);
  *value = vant_sym_value{};
}

char *symStrCopy(const char *text)
{
  if (!text)
    text = "";
  size_t n = strlen(text) + 1;
  auto *copy = static_cast<char *>(malloc(n));
  if (copy)
    memcpy(copy, text, n);
  return copy;
}

void *symMemCopy(const void *ptr, size_t size)
{
  // At least one byte is allocated, so size 0 still gives a block. With a null ptr the block stays
  // zero-filled.
  void *block = calloc(1, size ? size : 1);
  if (block && ptr && size)
    memcpy(block, ptr, size);
  return block;
}

void symModuleInit(void)
{
  std::unique_lock<std::shared_mutex> lock(g_slots_lock);
  // Tables opened before the first opening keep their handles.
  if (g_open_count++ == 0 && g_tables.used == 0) {
    // No slot is taken at this point, so dropping the array leaves no table unreachable.
    free(g_tables.slot);
    g_tables = {};
    g_bound = 0;
  }
}

void symModuleDone(void)
{
  std::unique_lock<std::shared_mutex> lock(g_slots_lock);
  // The count never goes below 0.
  if (g_open_count > 0)
    g_open_count--;
}
