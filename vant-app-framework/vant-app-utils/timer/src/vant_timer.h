// One-shot and periodic timers on the monotonic clock. Each record owns one POSIX timer whose
// expiries reach the one timer thread, which runs the record's handler with its argument; all
// handlers of the process therefore run one after another, in the order the expiries came.
//
// vant_timer_init must run on the main thread before any other thread is created: it blocks
// SIGUSR1 in the calling thread, so that every thread created afterwards inherits the blocked
// mask and expiries are taken only by the timer thread (with sigwaitinfo, never in a signal
// handler).
//
// The record belongs to its owner, who zero-fills it and sets it_value, it_interval and cb. It
// must stay valid while an expiry of it may still be on its way to the timer thread: stopping or
// deleting a timer does not withdraw an expiry the timer thread has already taken. A timer that
// expires again before its previous expiry was handled is not queued twice; the later expiry
// is dropped. One record must not be operated on from two threads at once.
#pragma once

#include <ctime>
#include <cstdint>

struct vant_timer_spec {
  int32_t tv_sec;
  int32_t tv_nsec;
};

struct vant_timer_cb {
  void (*handler)(void *arg);
  void *arg;
};

enum vant_timer_state {
  VANT_TIMER_NONE = 0,
  VANT_TIMER_CREATED = 1,
  VANT_TIMER_RUNNING = 2,  // also once a one-shot timer has expired
  VANT_TIMER_STOPPED = 3,
};

enum { VANT_TIMER_MAGIC = 0x4A726451 };

struct vant_timer {
  vant_timer_spec it_value;     // first expiry, relative to the start
  vant_timer_spec it_interval;  // period; zero makes a one-shot timer
  vant_timer_cb cb;             // run on the timer thread at each expiry
  uint32_t magic;               // written by vant_timer_create
  timer_t timer_id;             // written by vant_timer_create
  int32_t state;                // vant_timer_state
};

// Starts the timer thread (once; later calls do nothing). 0.
int vant_timer_init(void);

// State 0 -> 1: creates the POSIX timer. 0; -1 refused; the failing call's result.
int vant_timer_create(vant_timer *t);
// State 1, 2 or 3 -> 2: arms it with it_value and it_interval. 0; -1 refused; the failing call's
// result.
int vant_timer_start(vant_timer *t);
// State 2: arms the running timer again with the record's timing. 0; -1 refused; the failing
// call's result.
int vant_timer_settime(vant_timer *t);
// State 2 -> 3: disarms it. 0; -1 refused.
int vant_timer_stop(vant_timer *t);
// State 1, 2 or 3 -> 0: deletes the POSIX timer; the record may be created again. 0; -1.
int vant_timer_delete(vant_timer *t);
// Time still to run and period into it_value and it_interval. 0; -1 (also for state 0, which has
// no timer to read).
int vant_timer_gettime(vant_timer *t);
// 1 in state 2, else 0.
int vant_timer_is_already_start(vant_timer *t);
