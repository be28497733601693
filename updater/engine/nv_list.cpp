#include "nv_list.h"

#include <cstdlib>

NvListLine ParseNvListLine(const std::string &line)
{
  NvListLine out;
  if (line.find_first_not_of(" \t") == std::string::npos)
    return out;
  const size_t first = line.find_first_of(" \t");
  const std::string word = line.substr(0, first);
  const size_t digit = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
  if (digit >= word.size() || word[digit] < '0' || word[digit] > '9') {
    out.kind = NvListLine::kNoNumber;
    return out;
  }
  out.kind = NvListLine::kItem;
  out.id = static_cast<int>(std::strtol(word.c_str(), nullptr, 10));
  const size_t last = line.find_last_of(" \t");
  out.name = last == std::string::npos ? line : line.substr(last);
  return out;
}
