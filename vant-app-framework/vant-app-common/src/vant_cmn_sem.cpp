/*
 * Implements the counting semaphore of vant_cmn_sem.h with a pthread mutex, a condition variable
 * bound to CLOCK_MONOTONIC, and a count that only changes under the mutex. Post raises the count
 * and wakes one waiter; timedwait sleeps while the count is not positive and takes one count only
 * when it returns OK. Init must come before every other call, and destroy only after the last
 * waiter has left.
 */
#include "vant_cmn_sem.h"

#include <cerrno>
#include <ctime>

#include "vant_log.h"

namespace {

// Monotonic now plus the time-out, normalised whatever the microseconds hold.
struct timespec deadline_after(const struct timeval &timeout)
{
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Sums in 64 bits so a large tv_usec cannot overflow; e.g. now.tv_nsec 900000000 plus 300000 us
  // gives 1200000000, carried as one second and 200000000 ns.
  int64_t ns = static_cast<int64_t>(now.tv_nsec) + static_cast<int64_t>(timeout.tv_usec) * 1000;
  int64_t sec = static_cast<int64_t>(now.tv_sec) + timeout.tv_sec + ns / 1000000000;
  ns %= 1000000000;
  // A negative tv_usec leaves a negative remainder; borrowing one second keeps tv_nsec in
  // 0..999999999.
  if (ns < 0) {
    ns += 1000000000;
    sec--;
  }
  struct timespec at;
  at.tv_sec = static_cast<time_t>(sec);
  at.tv_nsec = static_cast<long>(ns);
  return at;
}

}  // namespace

int vant_cmn_sem_init(vant_cmn_sem *sem)
{
  if (!sem)
    return VANT_CMN_SEM_ERROR;
  if (pthread_mutex_init(&sem->mutex, nullptr) != 0)
    return VANT_CMN_SEM_ERROR;
  // The clock must be set on the attribute before the condition exists, or timed waits would
  // measure a CLOCK_MONOTONIC deadline against another clock.
  if (pthread_condattr_init(&sem->cond_attr) != 0 ||
      pthread_condattr_setclock(&sem->cond_attr, CLOCK_MONOTONIC) != 0 ||
      pthread_cond_init(&sem->cond, &sem->cond_attr) != 0) {
    pthread_mutex_destroy(&sem->mutex);
    return VANT_CMN_SEM_ERROR;
  }
  sem->count = 0;
  return VANT_CMN_SEM_OK;
}

int vant_cmn_sem_destroy(vant_cmn_sem *sem)
{
  if (!sem)
    return VANT_CMN_SEM_ERROR;
  pthread_cond_destroy(&sem->cond);
  pthread_condattr_destroy(&sem->cond_attr);
  pthread_mutex_destroy(&sem->mutex);
  sem->count = 0;
  return VANT_CMN_SEM_OK;
}

int vant_cmn_sem_post(vant_cmn_sem *sem)
{
  if (!sem)
    return VANT_CMN_SEM_ERROR;
  pthread_mutex_lock(&sem->mutex);
  sem->count++;
  pthread_cond_signal(&sem->cond);
  pthread_mutex_unlock(&sem->mutex);
  return VANT_CMN_SEM_OK;
}

int vant_cmn_sem_timedwait(vant_cmn_sem *sem, const struct timeval *timeout)
{
  if (!sem)
    return VANT_CMN_SEM_ERROR;
  pthread_mutex_lock(&sem->mutex);
  VANT_LOG(VANT_LOG_DEBUG, "sem_cond_value=%d\n", sem->count);

  int rc = VANT_CMN_SEM_OK;
  if (sem->count <= 0) {
    if (timeout && (timeout->tv_sec != 0 || timeout->tv_usec != 0)) {
      // A wake-up without a count (spurious, or another waiter was first) waits on to the same
      // deadline: only a count or the deadline ends the wait.
      struct timespec at = deadline_after(*timeout);
      while (sem->count <= 0) {
        // ETIMEDOUT alone does not end the wait: a post that lands before the mutex is retaken is
        // taken instead of timing out.
        if (pthread_cond_timedwait(&sem->cond, &sem->mutex, &at) == ETIMEDOUT && sem->count <= 0) {
          VANT_LOG(VANT_LOG_INFO, "Timed out waiting!\n");
          rc = VANT_CMN_SEM_TIMEOUT;
          break;
        }
      }
    } else {
      while (sem->count <= 0)
        pthread_cond_wait(&sem->cond, &sem->mutex);
    }
  }
  // Only a successful wait consumes a count; a time-out leaves it as it was.
  if (rc == VANT_CMN_SEM_OK)
    sem->count--;
  pthread_mutex_unlock(&sem->mutex);
  return rc;
}

int vant_cmn_sem_reset(vant_cmn_sem *sem)
{
  if (!sem)
    return VANT_CMN_SEM_ERROR;
  pthread_mutex_lock(&sem->mutex);
  sem->count = 0;
  pthread_mutex_unlock(&sem->mutex);
  return VANT_CMN_SEM_OK;
}
