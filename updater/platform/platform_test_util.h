// Test helpers of the updater: a scratch folder removed afterwards, file contents, and (POSIX) a
// full disk.
#pragma once

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mftest {

class ScratchDir {
 public:
  ScratchDir()
  {
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = std::filesystem::temp_directory_path() /
            ("modflash-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir()
  {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::filesystem::path &path() const { return path_; }
  // The folder with a trailing separator, as the engine's directories are.
  std::wstring dir() const { return (path_ / "").wstring(); }
  std::wstring file(const std::string &name) const { return (path_ / name).wstring(); }

 private:
  std::filesystem::path path_;
};

// The file read in text mode (line ends as the C library reads them back), or "<missing>".
inline std::string ReadText(const std::filesystem::path &p)
{
  std::ifstream in(p);
  if (!in)
    return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::filesystem::path &p, const std::string &bytes)
{
  std::ofstream(p, std::ios::binary) << bytes;
}

#ifndef _WIN32
}  // namespace mftest

namespace mfplat {
// The POSIX backend's faults for tests: the next `reads` reads of the file at path fail (as when
// another program holds it), and while `replaces` is set so does every ReplaceFile of it. Zero and
// false clear them.
void FailFileAccess(const std::wstring &path, int reads, bool replaces);
}  // namespace mfplat

namespace mftest {

// A disk that fills up, which root meets too: while this lives no file of this process, or of a
// program it starts, grows past bytes (the write fails); files are still read, cut and removed.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN))  // a failed write, not the end
  {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

// A full disk: no file grows at all.
struct NoFileGrowth : FileSizeLimit {
  NoFileGrowth() : FileSizeLimit(0) {}
};
#endif

}  // namespace mftest
