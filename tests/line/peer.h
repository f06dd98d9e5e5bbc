#pragma once

// The far end of a caller's line in a test: a socket pair, a listening
// socket on loopback, and reads bounded in time.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  ~Descriptor() { Close(); }
  int Get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Two connected stream sockets; neither closes on exec, so a child inherits them.
inline std::pair<Descriptor, Descriptor> SocketPair() {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return {};
  return {Descriptor(ends[0]), Descriptor(ends[1])};
}

// Reads until `count` bytes came, the other end closed, or the time is up.
inline std::string ReadBytes(int fd, std::size_t count, std::chrono::milliseconds within = std::chrono::seconds(5)) {
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (received.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const std::size_t wanted = std::min(sizeof buffer, count - received.size());
    const ssize_t got = read(fd, buffer, wanted);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received;
}

// What has arrived by now, without waiting.
inline std::string ReadWaiting(int fd) {
  std::string received;
  for (;;) {
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, 0) <= 0 || !(watched.revents & POLLIN)) break;
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received;
}

inline void WriteBytes(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// A listening TCP socket on the loopback address of the family, on a port of the system's choosing.
struct Listener {
  Descriptor Socket;
  int Port = 0;
};

inline Listener ListenOnLoopback(int family) {
  Listener listener;
  Descriptor socketFd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socketFd.Get() < 0) return listener;
  sockaddr_storage address{};
  socklen_t length;
  if (family == AF_INET6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    length = sizeof v6;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof v4;
  }
  if (bind(socketFd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(socketFd.Get(), 4) != 0) {
    return listener;
  }
  getsockname(socketFd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  listener.Port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                           : reinterpret_cast<sockaddr_in&>(address).sin_port);
  listener.Socket = std::move(socketFd);
  return listener;
}

// Waits (bounded) for the connection the driver makes.
inline Descriptor AcceptWithin(const Listener& listener, std::chrono::milliseconds within = std::chrono::seconds(5)) {
  pollfd watched{listener.Socket.Get(), POLLIN, 0};
  if (poll(&watched, 1, static_cast<int>(within.count())) <= 0) return {};
  return Descriptor(accept4(listener.Socket.Get(), nullptr, nullptr, SOCK_CLOEXEC));
}
