/*
 * Scans tool output chunk by chunk, keeping a short tail of the previous chunk so that a FAIL
 * word, a percentage or a line split between reads is still found. The caller searches first and
 * then calls Next to move the tails on.
 */
#include "tool_output.h"

#include <cctype>
#include <cstring>

namespace {
// The range '.' to '9' also takes '/', so a text such as "3/4" counts as digit text.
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
  // Only when the digits reach the chunk's start is the previous chunk's trailing run put in
  // front, so "4" followed by "5%" gives "45".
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
    // Stops at the first non-digit, so "45.5" gives 45, and past a million so the product cannot
    // overflow; 45 * 90 / 100 gives 40.
    if (c < '0' || c > '9' || value > 1000000)
      break;
    value = value * 10 + (c - '0');
  }
  return value * 90 / 100;
}

std::vector<std::string> ToolOutputLines::Take(const char *chunk)
{
  std::vector<std::string> lines;
  for (const char *c = chunk; *c; ++c) {
    if (*c != '\n' && *c != '\r') {
      tail_ += *c;
    } else if (!tail_.empty()) {
      lines.push_back(tail_);
      tail_.clear();
    }
  }
  return lines;
}

std::string ToolOutputLines::Rest()
{
  std::string rest;
  rest.swap(tail_);
  return rest;
}
