// Reading an external tool's output chunk by chunk: whether it reported a failure ("FAIL" in any
// letter case), the percentage it printed last, and its lines. The tail of the previous chunk
// takes part in each, so a word, a number or a line split between two reads is still whole.
#pragma once

#include <string>
#include <vector>

class ToolOutputScan {
 public:
  // True when "FAIL" shows up in this chunk (or across its start).
  bool Failed(const char *chunk);
  // The digit text in front of the chunk's last "%" (characters "." to "9"), or empty.
  std::string Percent(const char *chunk);
  // Remembers the chunk's tail for the next one; call after both searches.
  void Next(const char *chunk);

  // The leading decimal number of a digit text (0 when there is none), scaled to 0..90.
  static int ScaledProgress(const std::string &digits);

 private:
  std::string failTail_;   // up to three upper-cased bytes
  std::string digitTail_;  // the run of digit characters that ended the previous chunk
};

// Splitting a tool's output, read chunk by chunk, into its lines: a line split between two reads
// is kept until its end arrives. "\r" ends a line as "\n" does (a progress line redrawn in
// place); empty lines are dropped, so "\r\n" ends one line even when split between two reads.
class ToolOutputLines {
 public:
  // The lines this chunk ends, without their ends.
  std::vector<std::string> Take(const char *chunk);
  // The line the output ended in without its end; empty when there is none.
  std::string Rest();

 private:
  std::string tail_;
};
