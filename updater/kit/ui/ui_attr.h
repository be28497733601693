// Readers of the skin's attribute texts.
#pragma once

#include <cstdint>

#include "ui_types.h"

namespace ui {

// Letter case ignored for A-Z only, as the C locale does.
bool EqualsNoCase(const wchar_t *a, const wchar_t *b);
bool StartsWithNoCase(const wchar_t *text, const wchar_t *prefix);

// Decimal: leading blanks and one sign accepted, reading stops at the first non-digit, no digit
// gives 0. Values beyond the 32-bit range stop at its ends.
int ParseInt(const wchar_t *text, const wchar_t **end = nullptr);

// "#AARRGGBB": one leading "#" skipped, the rest hexadecimal up to the first non-hex character.
uint32_t ParseColor(const wchar_t *text);

// Up to four integers, each followed by one separator character of any kind. With a single
// number, all four sides take it.
KRect ParseRect(const wchar_t *text);
KSize ParseSize(const wchar_t *text);
inline bool ParseBool(const wchar_t *text) { return EqualsNoCase(text, L"true"); }

}  // namespace ui
