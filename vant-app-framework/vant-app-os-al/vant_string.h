// String helpers shared by the framework and the modules. They work on caller-owned buffers,
// keep no state and may be called from any thread.
#pragma once

#include <cstddef>

// strlcpy contract: writes at most size - 1 characters and a terminator (nothing when size is
// 0); returns strlen(src). 0 when a pointer is absent.
size_t vant_strlcpy(char *dst, const char *src, size_t size);

// strlcat contract: appends what fits within size, terminates, and returns the length the result
// would have had without the bound. With no terminator within size nothing is written and the
// result is size + strlen(src). 0 when a pointer is absent.
size_t vant_strlcat(char *dst, const char *src, size_t size);

// Copies the text between the double quotes of in (which must start with '"' and end at the
// closing one) into out; the content may have at most out_size - 1 characters. 1 on success, 0
// on failure; on failure out holds what was copied so far, not terminated.
int vant_strip_quotes_out(const char *in, char *out, int out_size);

// Removes leading and trailing white space in place; returns str (nullptr for nullptr).
char *vant_str_trim(char *str);

// 1 when str begins (ends) with the given text, compared case-blind when ignore_case is non-zero;
// an empty prefix or suffix matches, an absent pointer does not.
int vant_str_starts_with(const char *str, const char *prefix, int ignore_case);
int vant_str_ends_with(const char *str, const char *suffix, int ignore_case);

// Cuts str in place at any of the characters of delim and stores the fields in array, one entry
// per field (the caller provides enough); bit 0 of skip_empty drops empty fields. Returns the
// number stored; -1 when str, delim or array is absent.
int vant_str_split(char *str, const char *delim, char **array, int skip_empty);

// Replaces the first occurrence of find in str by rep, in place; the result is at most 1023
// characters and str must have room for it. 0 replaced; -1 nothing replaced.
int vant_str_replace(char *str, const char *find, const char *rep);
