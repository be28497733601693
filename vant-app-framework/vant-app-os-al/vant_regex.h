// POSIX extended regular-expression matching and the MAC address check built on it.
#pragma once

// 0 when text matches pattern (extended syntax, case-sensitive); 1 when it does not, when the
// pattern does not compile or when an argument is absent.
int vant_regex_match(const char *pattern, const char *text);

// 1 when text is six two-digit hex groups with a separator before each of the last five; 0
// otherwise. In bracket syntax a backslash is literal, so the separators are ':', '\' and 's'.
int Is_valid_Mac(const char *text);
