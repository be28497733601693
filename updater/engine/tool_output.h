// Reading an external tool's output chunk by chunk: whether it reported a failure ("FAIL" in any
// letter case) and the percentage it printed last. The tail of the previous chunk takes part in
// both searches, so a word or a number split between two reads is still found.
#pragma once

#include <string>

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
