// The fake flash tool of the tests, copied under a tool's name with the output it is to print.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform_process.h"
#include "platform_test_util.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace mftest {

// A path of this machine as the program under test names it (under wine: the Z: drive).
inline std::wstring ToolPath(const std::filesystem::path &p)
{
#ifdef _WIN32
  std::string s = p.string();
  if (!s.empty() && s[0] == '/') {
    for (char &c : s)
      if (c == '/')
        c = '\\';
    s = "Z:" + s;
  }
  return std::wstring(s.begin(), s.end());
#else
  return p.wstring();
#endif
}

// Output (standard output and error together) and exit code of one run of a program; argv[0] is
// its path as the system names it.
inline std::pair<std::string, int> RunAndRead(const std::vector<std::wstring> &argv)
{
  mfplat::ToolProcess p;
  if (p.Start(argv) != mfplat::ToolProcess::kStarted)
    return {"", -1};
  std::string out;
  char buf[4096];
  int n;
  while ((n = p.Read(buf, sizeof buf)) > 0)
    out.append(buf, static_cast<size_t>(n));
  int code = -1;
  while (!p.WaitExit(1000, code)) {
  }
  return {out, code};
}

// The separator the program under test puts between a folder and a name.
inline std::string Sep()
{
#ifdef _WIN32
  return "\\";
#else
  return "/";
#endif
}

// Puts the fake tool at path; it prints output (nothing when output is null).
inline void InstallFakeTool(const std::filesystem::path &path, const char *output)
{
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::copy_file(MODFLASH_FAKE_TOOL, path, std::filesystem::copy_options::overwrite_existing);
  if (output)
    WriteBytes(path.string() + ".out", output);
}

// The arguments of each run of the tool at path.
inline std::vector<std::vector<std::string>> FakeToolRuns(const std::filesystem::path &path)
{
  std::vector<std::vector<std::string>> runs(1);
  std::string text = ReadText(path.string() + ".args");
  size_t pos = 0, nl;
  while ((nl = text.find('\n', pos)) != std::string::npos) {
    std::string line = text.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    pos = nl + 1;
    if (line == "--")
      runs.emplace_back();
    else
      runs.back().push_back(line);
  }
  runs.pop_back();
  return runs;
}

// The process ids a hanging fake tool at path noted: its own and its child's.
inline std::vector<unsigned long> FakeToolPids(const std::filesystem::path &path)
{
  std::vector<unsigned long> pids;
  std::string text = ReadText(path.string() + ".pids");
  size_t pos = 0, nl;
  while ((nl = text.find('\n', pos)) != std::string::npos) {
    pids.push_back(std::stoul(text.substr(pos, nl - pos)));
    pos = nl + 1;
  }
  return pids;
}

// True when the process has ended (a zombie counts as ended).
inline bool ProcessEnded(unsigned long pid)
{
#ifdef _WIN32
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!h)
    return true;
  bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
#else
  std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return stat == "<missing>" || (close != std::string::npos && stat.compare(close + 1, 3, " Z ") == 0);
#endif
}

}  // namespace mftest
