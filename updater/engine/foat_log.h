// The two logs: "Modflash_Foat.log" in the program directory, one time-stamped line per call
// through the process-wide CFoatLog, and "WholePKUpdate.log" in the current directory, written
// by WriteWholePkLog and echoed to standard output. Messages are written literally.
#pragma once

#include <cstdio>
#include <string>

#include "kstring.h"
#include "platform_lock.h"

class CFoatLog {
 public:
  static constexpr size_t kLineMax = 4095;  // message bytes of one line; longer ones are cut

  // The process-wide log, made on first use (from the UI thread, before any worker) and kept.
  static CFoatLog *GetInstance();

  CFoatLog();
  ~CFoatLog();
  CFoatLog(const CFoatLog &) = delete;
  CFoatLog &operator=(const CFoatLog &) = delete;

  // The first call decides for good whether the file is opened; later calls only change the flag.
  void Enable(bool enable);
  void Write(int level, const CStringW &text);    // stored as UTF-8
  void WriteFormat(int level, const char *text);  // stored byte for byte
  const std::string &GetPath() const { return path; }

 private:
  void Open();
  void WriteLine(int level, const char *text);

  std::string path;
  FILE *file = nullptr;
  int level = 4;
  bool initialised = false;
  bool opened = false;
  mfplat::LogLock lock;
  char buffer[kLineMax + 1];
  bool enabled = false;
};

extern CFoatLog *g_pLog;

// Appends one line to "WholePKUpdate.log" and echoes the message; the message is cut at 255 bytes.
void WriteWholePkLog(const char *text);
// The same for a line that names a file: written and echoed whole, as a cut would lose the name
// a person needs to find the file (a backup above all). False when the log could not be opened,
// and nothing was echoed.
bool WriteWholePkLogNamingFile(const char *text);
