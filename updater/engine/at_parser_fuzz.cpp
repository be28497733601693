// Module answers come from outside: the parser must take any bytes.
#include <cstddef>
#include <cstdint>

#include "at_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  CStringA text(reinterpret_cast<const char *>(data), size);
  CStringArray results, quoted, fields, lines;
  GetAtParser()->ParseAtResponse(text, results, quoted, fields, lines);
  CStringArray parts;
  GetAtParser()->SplitString(text, ',', parts);
  return 0;
}
