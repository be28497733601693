// Test helpers of the updater: a scratch folder removed afterwards, and file contents.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace mftest
