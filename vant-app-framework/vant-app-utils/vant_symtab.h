// String-keyed hash tables with chained buckets, reached through small integer handles. Used by
// the AT command registry, the act registry and the data manager's default items.
//
//   int h = symOpen(1024);                        // 1021 buckets
//   symAdd(h, "+CPIN=2", symValuePtr(row), 0);
//   vant_sym *s = symLookup(h, "+CPIN=2");        // s->content.payload.ptr == row
//
// No locking: callers serialise the use of one table. The iteration position is one for the
// whole process, so only one iteration runs at a time, and its table must not change meanwhile.
#pragma once

#include <cstddef>
#include <cstdint>

enum vant_sym_type {
  VANT_SYM_NONE = 0,
  VANT_SYM_INT = 3,
  VANT_SYM_STRING = 10,
  VANT_SYM_POINTER = 12,
};

// symValueStr flag: the value keeps an owned heap copy of the text.
enum { VANT_SYM_STR_COPY = 1 };

struct vant_sym_value {
  union {
    int32_t int_val;
    void *ptr;
    char *str;
    uint64_t raw;  // keeps the unused part of the 8 bytes at 0
  } payload;
  int32_t type;   // vant_sym_type
  uint8_t valid;  // 1 when the value holds something
  uint8_t owned;  // 1 when str is a heap copy that the value frees
};

struct vant_sym {
  vant_sym *next;         // next symbol of the same bucket
  vant_sym_value name;    // owned copy of the key
  vant_sym_value content;
  int32_t arg;
};

struct vant_symtab {
  int32_t nbuckets;
  vant_sym **buckets;
};

// Handle of a new empty table with the largest prime not above size as bucket count, or -1.
int symOpen(int size);
// Null for a null or empty key and for a handle without table.
vant_sym *symLookup(int handle, const char *key);
// Adds the key, or replaces the value and arg of an existing one (an owned string of the old value
// is freed). A string value made with VANT_SYM_STR_COPY belongs to the table from then on, and is
// freed here when the call fails. Null when memory runs out.
vant_sym *symAdd(int handle, const char *key, vant_sym_value value, int arg);
// 0 removed, -1 not found.
int symRemove(int handle, const char *key);
// Frees the table with all its symbols and gives its handle back for reuse.
void symDestroy(int handle);
// Bucket order, chain order within a bucket; null at the end.
vant_sym *symIterFirst(int handle);
vant_sym *symIterNext(int handle);

vant_sym_value symValueInt(int value);
vant_sym_value symValuePtr(void *ptr);
// flags & VANT_SYM_STR_COPY: an owned copy of text (invalid value when the copy fails);
// otherwise the caller's pointer.
vant_sym_value symValueStr(const char *text, int flags);
void symValueClear(vant_sym_value *value);

// Heap copy of text; a null text gives an empty string. Null when memory runs out.
char *symStrCopy(const char *text);
// Zero-filled heap block of size bytes with ptr's bytes copied in when ptr is not null.
void *symMemCopy(const void *ptr, size_t size);

// Count openings and closings of the component; the first opening starts from an empty slot array.
void symModuleInit(void);
void symModuleDone(void);

// Growable array of slots; a slot's index is its handle. Grows by 16.
struct vant_sym_slot {
  void *ptr;
  int taken;
};
struct vant_sym_slots {
  vant_sym_slot *slot;
  int capacity;
  int used;
};

// Takes the lowest free slot, stores a zero-filled block of size bytes in it (none for size <= 0)
// and raises *bound past it. Returns the slot, or -1 when no slot or block can be had.
int symSlotAllocBlock(vant_sym_slots *slots, int *bound, int size);
// Gives a slot back and returns what it held; *bound becomes one more than the highest slot still
// taken, and the array is released when no slot is taken.
void *symSlotFree(vant_sym_slots *slots, int *bound, int slot);

// The hash and bucket rules, for callers that size or inspect tables.
uint32_t vant_sym_hash(const char *key);
int vant_sym_bucket_count(int size);
const vant_symtab *vant_sym_table(int handle);
