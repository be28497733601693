#include "running_tools.h"

#include <map>

#include "platform_process.h"

namespace mfplat {

namespace {

std::map<const void *, std::function<void()>> &RunningTools()
{
  static std::map<const void *, std::function<void()>> tools;
  return tools;
}

}  // namespace

std::mutex &RunningToolsTurn()
{
  static std::mutex turn;
  return turn;
}

void RememberRunningTool(const void *key, std::function<void()> end) { RunningTools()[key] = std::move(end); }

void ToolProcess::Forget()
{
  std::lock_guard<std::mutex> hold(RunningToolsTurn());
  RunningTools().erase(impl_.get());
}

void ToolProcess::EndAll()
{
  RunningToolsTurn().lock();  // kept: no tool starts, is reaped or loses its handles until the process is gone
  for (const auto &tool : RunningTools())
    tool.second();
}

}  // namespace mfplat
