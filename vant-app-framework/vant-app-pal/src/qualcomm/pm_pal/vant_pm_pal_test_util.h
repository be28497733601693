// What the pm tests share: whole-file reads and writes of fixture files, and a wait on an event
// with a ceiling that only keeps a broken test from hanging.
#pragma once

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace pm_test {

inline std::string read_file(const char *path)
{
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const char *path, const std::string &text)
{
  std::ofstream(path, std::ios::trunc) << text;
}

template <typename P>
bool wait_until(P pred)
{
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace pm_test
