#include "tool_output.h"

#include <cctype>
#include <cstring>

namespace {
bool IsDigitChar(char c) { return c >= '.' && c <= '9'; }
}  // namespace

bool ToolOutputScan::Failed(const char *chunk)
{
  std::string text = failTail_ + chunk;
  for (char &c : text)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text.find("FAIL") != std::string::npos;
}

std::string ToolOutputScan::Percent(const char *chunk)
{
  const char *pct = strrchr(chunk, '%');
  if (!pct)
    return std::string();
  const char *start = pct;
  while (start > chunk && IsDigitChar(start[-1]))
    --start;
  std::string digits(start, pct);
  return start == chunk ? digitTail_ + digits : digits;
}

void ToolOutputScan::Next(const char *chunk)
{
  std::string text = failTail_ + chunk;
  failTail_ = text.substr(text.size() > 3 ? text.size() - 3 : 0);
  for (char &c : failTail_)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  size_t len = strlen(chunk), end = len;
  while (end > 0 && IsDigitChar(chunk[end - 1]))
    --end;
  digitTail_ = end == 0 ? digitTail_ + chunk : std::string(chunk + end, len - end);
  if (digitTail_.size() > 32)  // a number that long is no percentage anyway
    digitTail_.erase(0, digitTail_.size() - 32);
}

int ToolOutputScan::ScaledProgress(const std::string &digits)
{
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9' || value > 1000000)
      break;
    value = value * 10 + (c - '0');
  }
  return value * 90 / 100;
}
