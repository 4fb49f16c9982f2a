#pragma once
/* The one clock of the project. Every sleep, time-out and poll in the
 * libraries, tasks and simulators goes through it, so tests can replace real
 * time with virtual time and never wait.
 *
 * The default is the real monotonic clock. A clock implementation is a small
 * table of functions; sim/ installs its virtual and scaled clocks through
 * base_clock_install(). */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct base_clock_ops {
  /* Microseconds since an arbitrary start, never decreasing. */
  uint64_t (*now_us)(void* self);
  /* Blocks until now_us() >= deadline_us. */
  void (*sleep_until_us)(void* self, uint64_t deadline_us);
  /* Blocks until ready(ctx) is true or now_us() >= deadline_us; returns
   * ready(ctx). ready is evaluated under the clock's lock, so it must not call
   * the clock. */
  bool (*wait_until_us)(void* self, uint64_t deadline_us, bool (*ready)(void* ctx), void* ctx);
  /* Makes waiters re-evaluate their ready() functions. */
  void (*notify)(void* self);
  /* A thread announces that it takes part in (or leaves) the passing of time:
   * a virtual clock only moves on when every taking part thread waits. */
  void (*join)(void* self);
  void (*leave)(void* self);
  void* self;
} base_clock_ops;

uint64_t base_clock_now_us(void);
void base_sleep_us(uint64_t duration_us);
void base_sleep_ms(uint32_t duration_ms);
/* Waits for ready(ctx) at most timeout_us; returns its last value. */
bool base_clock_wait_us(uint64_t timeout_us, bool (*ready)(void* ctx), void* ctx);
void base_clock_notify(void);
void base_clock_join(void);
void base_clock_leave(void);

/* Installs a clock (copied); null restores the real clock. Not to be called
 * while another thread uses the clock. */
void base_clock_install(const base_clock_ops* ops);

#ifdef __cplusplus
}

#include <functional>

namespace base {

/* Waits for a condition with a time-out on the project clock. */
bool clockWaitFor(uint64_t timeout_us, const std::function<bool()>& ready);

/* Takes part in the passing of time for the lifetime of the object. */
class ClockParticipant {
 public:
  ClockParticipant() { base_clock_join(); }
  ~ClockParticipant() { base_clock_leave(); }
  ClockParticipant(const ClockParticipant&) = delete;
  ClockParticipant& operator=(const ClockParticipant&) = delete;
};

}  // namespace base
#endif
