/*
 * Turns a channel setting into open descriptors for LineChannel. OpenLine picks one opener by
 * kind, and that opener returns an OpenedLine holding either usable descriptors or an error text
 * with both descriptors at -1. Inherited streams and descriptors are only checked and passed on,
 * while TCP and serial lines are opened here and marked Owned, which makes LineChannel close them
 * in its destructor. MakeRawLine serves both the serial opener and LineChannel, which applies it
 * to inherited terminals.
 */
#include "line/line_open.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Applies to each address tried, not to the whole call: a name with three silent addresses can
// take about 30 seconds.
constexpr int ConnectTimeoutMilliseconds = 10000;

OpenedLine Failed(std::string error) {
  OpenedLine line;
  line.Error = std::move(error);
  return line;
}

std::string Reason(int error) { return std::strerror(error); }

// F_GETFD reads the descriptor's flags and changes nothing, so the check is harmless to a
// descriptor shared with the BBS.
bool IsOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1; }

OpenedLine OpenStandardStreams() {
  if (!IsOpen(STDIN_FILENO) || !IsOpen(STDOUT_FILENO)) return Failed("standard input or output is not open");
  OpenedLine line;
  line.Input = STDIN_FILENO;
  line.Output = STDOUT_FILENO;
  return line;
}

// One descriptor serves both directions. Owned stays false, so LineChannel gives back its flags
// and modes instead of closing it.
OpenedLine OpenDescriptor(int descriptor) {
  if (!IsOpen(descriptor)) return Failed("descriptor " + std::to_string(descriptor) + " is not open");
  OpenedLine line;
  line.Input = line.Output = descriptor;
  return line;
}

// 0, or the errno of a connection that did not come about within the time-out.
int ConnectWithin(int socketDescriptor, const addrinfo& address) {
  if (connect(socketDescriptor, address.ai_addr, address.ai_addrlen) == 0) return 0;
  // The socket is non-blocking, so EINPROGRESS means the handshake is still running; any other
  // error is final for this address.
  if (errno != EINPROGRESS) return errno;
  pollfd pending{socketDescriptor, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&pending, 1, ConnectTimeoutMilliseconds);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return errno;
  if (ready == 0) return ETIMEDOUT;
  // A refused connection also makes the socket writable, so poll alone does not tell success from
  // failure. SO_ERROR holds the outcome: 0 when connected, otherwise an errno such as
  // ECONNREFUSED.
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(socketDescriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

OpenedLine OpenTcp(const std::string& host, const std::string& service) {
  // For the error messages only; the lookup takes the bare host. The brackets keep an IPv6 address
  // apart from the port: ::1 and 23 give [::1]:23.
  const std::string address = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + service;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (lookup != 0) return Failed("cannot find " + address + ": " + gai_strerror(lookup));
  // Each failed try overwrites this, so the message names the reason of the last address tried.
  int error = ENOTCONN;
  OpenedLine line;
  for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next) {
    const int descriptor =
        socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, candidate->ai_protocol);
    if (descriptor < 0) {
      error = errno;
      continue;
    }
    error = ConnectWithin(descriptor, *candidate);
    if (error == 0) {
      // The driver writes whole screens; a key's echo must not wait for more.
      const int on = 1;
      setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      line.Input = line.Output = descriptor;
      line.Owned = true;
      break;
    }
    // Reached only after a failed try; the connected descriptor leaves the loop by the break
    // above.
    close(descriptor);
  }
  // Freed only after the loop, since each candidate and its address live in this list.
  freeaddrinfo(found);
  if (line.Input < 0) return Failed("cannot connect to " + address + ": " + Reason(error));
  return line;
}

OpenedLine OpenSerial(const std::string& device, int baud) {
  // Non-blocking, so that opening does not wait for DCD before CLOCAL is set.
  const int descriptor = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return Failed("cannot open " + device + ": " + Reason(errno));
  termios mode{};
  if (tcgetattr(descriptor, &mode) != 0) {
    // Saved first, because close may change errno before the message is built.
    const int error = errno;
    close(descriptor);
    return Failed(device + " is not a serial device: " + Reason(error));
  }
  MakeRawLine(mode);
  // With CLOCAL the terminal layer ignores DCD, so a dropped carrier does not end reads by itself;
  // LineChannel asks for DCD through TIOCMGET instead. CREAD turns the receiver on.
  mode.c_cflag |= CLOCAL | CREAD;
  mode.c_cflag &= ~HUPCL;  // the line stays up for the BBS when the door ends
  // A baud of 0 keeps the speed the device already has.
  if (baud != 0) cfsetspeed(&mode, *SerialSpeedCode(baud));
  if (tcsetattr(descriptor, TCSANOW, &mode) != 0) {
    const int error = errno;
    close(descriptor);
    return Failed("cannot set up " + device + ": " + Reason(error));
  }
  OpenedLine line;
  line.Input = line.Output = descriptor;
  line.Owned = true;
  line.Serial = true;
  int lines = 0;
  // Only success of the call counts here, not the lines it returns. Where it fails, LineChannel
  // must not take a missing DCD for a hang-up.
  line.ModemLines = ioctl(descriptor, TIOCMGET, &lines) == 0;
  return line;
}

}  // namespace

OpenedLine OpenLine(const ChannelSetting& setting) {
  switch (setting.Kind) {
    case ChannelKind::Stdio: return OpenStandardStreams();
    case ChannelKind::Descriptor: return OpenDescriptor(setting.Descriptor);
    case ChannelKind::Tcp: return OpenTcp(setting.Host, setting.Service);
    case ChannelKind::Serial: return OpenSerial(setting.Device, setting.Baud);
  }
  return Failed("unknown channel");
}

void MakeRawLine(termios& mode) {
  cfmakeraw(&mode);
  // One byte is enough to make the device readable, and no timer delays it, so poll reports a
  // single key at once.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
}

void SetSerialFlowControl(int descriptor, std::uint8_t mode) {
  // Function 0Fh reports nothing back; a device that cannot do it runs without.
  termios settings{};
  if (tcgetattr(descriptor, &settings) != 0) return;
  // Sets or clears each flag, so a bit missing from the mode turns its flow control off. Mode 0x03
  // gives IXON and CRTSCTS on and IXOFF off; mode 0 turns all three off.
  const auto choose = [](tcflag_t& flags, tcflag_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); };
  choose(settings.c_iflag, IXON, (mode & 0x01) != 0);
  choose(settings.c_cflag, CRTSCTS, (mode & 0x02) != 0);
  choose(settings.c_iflag, IXOFF, (mode & 0x08) != 0);
  tcsetattr(descriptor, TCSANOW, &settings);
}
