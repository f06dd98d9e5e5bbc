#pragma once

// Another process's opens and closes of a file the door reads, as inotify
// tells them. WWIV opens user.lst for every access and waits for its
// exclusive flock there; flock lets each new shared lock of the door's walk
// past that waiting request, so the door, told of the open, lets go and
// waits for the close before it locks again.
//
//   AccessWatch watch;
//   watch.Start(descriptor);  // after the door's own open
//   ... if (watch.OpenedByAnother()) { unlock; watch.AwaitClose(bound); }

#include <chrono>

class AccessWatch {
 public:
  AccessWatch() = default;
  AccessWatch(const AccessWatch&) = delete;
  AccessWatch& operator=(const AccessWatch&) = delete;
  ~AccessWatch() { Stop(); }

  // Watches the file open on the descriptor; where inotify cannot watch it,
  // nothing is ever told, and the walk goes on as without the watch.
  void Start(int descriptor);
  void Stop();

  // True when the file was opened since the last call and not closed since.
  bool OpenedByAnother();
  // Until the file is closed, `within` passes or a stop signal comes.
  void AwaitClose(std::chrono::microseconds within);

 private:
  // Opens and closes told since the last read, without waiting.
  void ReadEvents(int& opens, int& closes);

  int descriptor_ = -1;
};
