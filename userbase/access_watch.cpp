/*
 * Keeps one non-blocking inotify descriptor and turns its queued events into counts of opens and
 * closes. A descriptor of -1 means no watch: OpenedByAnother then answers false and AwaitClose
 * returns at once. Both drain the same queue through ReadEvents, so an event counted by one call
 * is gone for the next.
 */
#include "userbase/access_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/runtime.h"

void AccessWatch::Start(int descriptor) {
  Stop();
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return;
  // The descriptor's own name in /proc: the file as opened, whatever path led there.
  const std::string opened = "/proc/self/fd/" + std::to_string(descriptor);
  if (inotify_add_watch(watch, opened.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    ::close(watch);
    return;
  }
  descriptor_ = watch;
}

void AccessWatch::Stop() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

void AccessWatch::ReadEvents(int& opens, int& closes) {
  opens = closes = 0;
  // The events are read in place through a cast pointer, so the buffer needs their alignment.
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t count = read(descriptor_, events, sizeof events);
    if (count < 0 && errno == EINTR) continue;
    // EAGAIN: nothing more to tell. Any other failure ends the watch, and
    // the walk goes on as without it.
    if (count < 0 && errno != EAGAIN) Stop();
    // This also leaves the loop after Stop, before read could be called on -1.
    if (count <= 0) return;
    for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(count);) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if ((event->mask & IN_OPEN) != 0) ++opens;
      if ((event->mask & IN_CLOSE) != 0) ++closes;
      // An event is its header plus len bytes of name, so the step varies.
      at += sizeof(inotify_event) + event->len;
    }
  }
}

bool AccessWatch::OpenedByAnother() {
  if (descriptor_ < 0) return false;
  int opens = 0, closes = 0;
  ReadEvents(opens, closes);
  return opens > closes;
}

void AccessWatch::AwaitClose(std::chrono::microseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (descriptor_ >= 0 && !StopSignalPending()) {
    // Reckoned anew each round, so that signals and opens that wake the poll don't lengthen the
    // wait.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    // 2,500,000 microseconds become 2 s and 500,000,000 ns.
    const timespec timeout{static_cast<time_t>(left.count() / 1'000'000),
                           static_cast<long>(left.count() % 1'000'000) * 1000};
    pollfd wanted{descriptor_, POLLIN, 0};
    const int ready = ppoll(&wanted, 1, &timeout, nullptr);
    if (ready == 0) return;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    int opens = 0, closes = 0;
    ReadEvents(opens, closes);
    if (closes > 0) return;
  }
}
