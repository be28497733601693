// One time budget for the whole window test program, well inside its CTest limit (300 s): every
// wait takes at most what is left of it, and a call that has not returned once it is spent (a
// window's own loop, a program that does not end) ends the program with a message naming the
// test. So a slow window fails in the test's own words, not by CTest's kill. A passing run stays
// far below it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "ui_win32.h"

namespace mftest {

constexpr ULONGLONG kBudgetMs = 150000;
constexpr ULONGLONG kOverrunMs = 20000;  // after the budget: the checks of a test whose waits ran out

inline const ULONGLONG g_programStart = GetTickCount64();

// What is left of the budget, at most ceilingMs.
inline DWORD BudgetLeft(DWORD ceilingMs)
{
  const ULONGLONG spent = GetTickCount64() - g_programStart;
  return static_cast<DWORD>(std::min<ULONGLONG>(ceilingMs, spent < kBudgetMs ? kBudgetMs - spent : 0));
}

// Ends the program once the budget and the overrun are spent.
class BudgetGuard {
 public:
  BudgetGuard()
  {
    std::thread([] {
      Sleep(static_cast<DWORD>(kBudgetMs + kOverrunMs));
      const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
      std::fprintf(stderr, "The window tests are still running %llu s after their start, in %s.%s: ended here.\n",
                   (kBudgetMs + kOverrunMs) / 1000, test ? test->test_suite_name() : "no test",
                   test ? test->name() : "");
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 1);
    }).detach();
  }
};
inline BudgetGuard g_budgetGuard;

}  // namespace mftest
