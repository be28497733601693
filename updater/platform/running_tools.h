// The tools this process runs, each with how to end it, for ToolProcess::EndAll. A backend holds
// the turn across a start and remembers the tool within it, so that EndAll misses none; it forgets
// the tool (ToolProcess::Forget) before the tool may be reaped or its handles closed.
#pragma once

#include <functional>
#include <mutex>

namespace mfplat {

std::mutex &RunningToolsTurn();
// With the turn held.
void RememberRunningTool(const void *key, std::function<void()> end);

}  // namespace mfplat
