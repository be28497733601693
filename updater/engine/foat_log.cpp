#include "foat_log.h"

#include <cstring>

#include "platform_clock.h"
#include "platform_files.h"
#include "platform_text.h"
#include "text_convert.h"

CFoatLog *g_pLog = nullptr;

namespace {

// Copies at most max bytes of text into buffer (max + 1 bytes) and terminates it.
void CopyCut(char *buffer, size_t max, const char *text)
{
  size_t n = strnlen(text, max);
  memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// One stamped line in "WholePKUpdate.log" and its echo; the file is opened per line, as the
// worker and a stop of the program may log at once. False when it could not be opened: then
// nothing is echoed either.
bool AppendWholePkLine(const std::string &message)
{
  FILE *f = mfplat::OpenFile(L"WholePKUpdate.log", mfplat::kAppendTextMode);
  if (!f)
    return false;
  mfplat::LocalTime t = mfplat::Now();
  printf("%s\n", message.c_str());
  fprintf(f, "[%02d/%02d/%02d/ %02d:%02d:%02d]: %s\n", t.year, t.month, t.day, t.hour, t.minute,
          t.second, message.c_str());
  fclose(f);
  return true;
}

}  // namespace

CFoatLog *CFoatLog::GetInstance()
{
  static CFoatLog *instance = new CFoatLog;
  return instance;
}

CFoatLog::CFoatLog()
{
  path = mfplat::WideToAnsi(mfplat::ProgramDirectory()) + "Modflash_Foat.log";
  memset(buffer, 0, sizeof buffer);
}

CFoatLog::~CFoatLog()
{
  if (file)
    fclose(file);
}

void CFoatLog::Enable(bool enable)
{
  enabled = enable;
  if (initialised)
    return;
  level = 4;
  Open();
  initialised = true;
}

void CFoatLog::Open()
{
  if (opened)
    return;
  for (size_t i = 0; i < path.size(); ++i)
    if (mfplat::IsPathSeparator(path[i]) && i > 0)
      mfplat::CreateDirectory(mfplat::AnsiToWide(path.substr(0, i)));  // existing folders fail; fine
  if (!enabled)
    return;
  file = mfplat::OpenShared(path, "a+");
  if (!file)
    return;
  const std::string rule(94, '-');
  const std::string title = "|" + std::string(42, ' ') + "log start" + std::string(41, ' ') + "|";
  for (const std::string *l : {&rule, &title, &rule}) {
    fprintf(file, "%s\n", l->c_str());
    fflush(file);
  }
  opened = true;
}

void CFoatLog::Write(int lvl, const CStringW &text)
{
  if (!initialised)
    Enable(enabled);
  if (!file)
    return;
  WriteLine(lvl, WideToUtf8String(text).c_str());
}

void CFoatLog::WriteFormat(int lvl, const char *text)
{
  if (!initialised)
    Enable(enabled);
  if (!file)
    return;
  WriteLine(lvl, text);
}

void CFoatLog::WriteLine(int lvl, const char *text)
{
  lock.Lock();
  if (lvl <= level) {
    mfplat::LocalTime t = mfplat::Now();
    fprintf(file, "%02d-%02d %02d:%02d:%02d:%03d: ", t.month, t.day, t.hour, t.minute, t.second,
            t.millisecond);
    memset(buffer, 0, sizeof buffer);
    CopyCut(buffer, kLineMax, text);
    fputs(buffer, file);
    fputs("\n", file);
    fflush(file);
  }
  lock.Unlock();
}

void WriteWholePkLog(const char *text) { AppendWholePkLine(std::string(text, strnlen(text, 255))); }

bool WriteWholePkLogNamingFile(const char *text) { return AppendWholePkLine(text); }
