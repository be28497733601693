// Counting semaphore on the monotonic clock: a mutex, a condition variable and a count.
#pragma once

#include <pthread.h>
#include <sys/time.h>

#include <cstdint>

struct vant_cmn_sem {
  pthread_mutex_t mutex;
  pthread_cond_t cond;  // bound to CLOCK_MONOTONIC
  pthread_condattr_t cond_attr;
  int32_t count;
};

enum {
  VANT_CMN_SEM_OK = 0,
  VANT_CMN_SEM_ERROR = 1,  // no semaphore
  VANT_CMN_SEM_TIMEOUT = 2,
};

// Count 0. 0, or 1 without a semaphore.
int vant_cmn_sem_init(vant_cmn_sem *sem);
// Releases what init set up; the count becomes 0. No thread may wait on it any more.
int vant_cmn_sem_destroy(vant_cmn_sem *sem);
// Count + 1 and one waiter woken. 0, or 1 without a semaphore.
int vant_cmn_sem_post(vant_cmn_sem *sem);
// Takes one count. A time-out that is given and not {0, 0} bounds the wait: 0 taken, 2 when the
// deadline passed without a count (wake-ups before it wait on). Without a time-out, or {0, 0},
// waits until a count is there. 1 without a semaphore.
int vant_cmn_sem_timedwait(vant_cmn_sem *sem, const struct timeval *timeout);
// Count 0. 0, or 1 without a semaphore.
int vant_cmn_sem_reset(vant_cmn_sem *sem);
