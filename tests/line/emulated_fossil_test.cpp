/*
 * Drives the emulated FOSSIL driver through the calls a door makes, with the test holding the
 * caller's end of the line. A test puts a channel setting in the environment, lets FossilDetect
 * open it, then sends, flushes and receives while reading and writing the peer's descriptor
 * directly. Socket pairs, loopback TCP and pseudo-terminals stand in for real lines. Output is
 * buffered in the driver, so a test flushes, releases the driver or overfills the buffer before it
 * expects bytes at the peer. The session, the installed driver and the environment are shared by
 * the whole process, so the fixture sets them up and clears them around each test.
 */
#include "line/emulated_fossil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/console.h"
#include "session/session.h"
#include "terminal/fossil_port.h"
#include "tests/line/peer.h"
#include "tests/support/temp_dir.h"

using namespace std::chrono_literals;
using namespace std::string_view_literals;

namespace {

// Names the port that SetUp selects; ComPort counts from zero, so 1 is COM2.
constexpr const char* Setting = "FOSSIL_COM2";

// The session's line is COM2 on an emulated driver with short bounds.
class Line : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writing to a peer that has closed would otherwise kill the test process instead of returning
    // an error.
    signal(SIGPIPE, SIG_IGN);
    Session = DoorSession{};
    Session.ComPort = 1;
    InstallFossilDriver(driver_);
  }
  void TearDown() override {
    // Runs before driver_ is destroyed and keeps this test's driver and setting out of the next
    // one.
    RemoveFossilDriver();
    unsetenv(Setting);
  }

  static void Set(const std::string& value) { setenv(Setting, value.c_str(), 1); }

  void Send(std::string_view text) {
    // The cast keeps bytes above 127 intact where char is signed.
    for (const char character : text) FossilSend(static_cast<std::uint8_t>(character));
  }

  // Takes only what has arrived so far, so a caller expecting several bytes may have to wait and
  // call again.
  std::string ReceiveAll() {
    std::string received;
    while (InputReady()) received.push_back(static_cast<char>(FossilReceive(Session.ComPort)));
    return received;
  }

  // Waits (bounded) until the line has something for the door.
  bool InputWithin(std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!InputReady()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // The poll merely shortens the wait; InputReady decides, since a readable descriptor need
      // not hold a byte for the door. The 10 ms limit makes sure the deadline is looked at again.
      FossilWaitSet wait = LineWaitDescriptors();
      poll(wait.Descriptors.data(), wait.Count, 10);
    }
    return true;
  }

  // Makes a raw driver request for the session's port, so that a test can see the returned
  // registers themselves.
  FossilRegisters Call(std::uint8_t function, std::uint8_t al = 0) {
    FossilRegisters registers;
    registers.SetAH(function);
    registers.SetAL(al);
    registers.DX = Session.ComPort;
    CallFossil(registers);
    return registers;
  }

  // Transmits until the driver reports a time-out or the carrier goes; which came first.
  enum class Outcome { TimedOut, CarrierLost, AllSent };
  Outcome TransmitUntilStopped(std::size_t bytes) {
    for (std::size_t sent = 0; sent < bytes; ++sent) {
      const FossilRegisters result = Call(FossilFunction::Transmit, 'z');
      // The time-out is tested first, so a reply that also lacks carrier would count as TimedOut.
      if (result.AH() & FossilStatus::TimedOut) return Outcome::TimedOut;
      if (!(result.AL() & FossilStatus::CarrierDetect)) return Outcome::CarrierLost;
    }
    return Outcome::AllSent;
  }

  // The first bound limits how long a send may wait for the peer. It is short so that the time-out
  // tests finish quickly.
  EmulatedFossil driver_{{300ms, 300ms}};
};

// What the console got while `action` ran.
std::string ConsoleDuring(const std::function<void()>& action) {
  TempDir dir;
  const int file = open(dir.File("console").c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
  // The duplicate must be taken before dup2 replaces the console, or there would be nothing to
  // restore.
  const int saved = dup(ConsoleDescriptor());
  dup2(file, ConsoleDescriptor());
  action();
  dup2(saved, ConsoleDescriptor());
  close(saved);
  close(file);
  return dir.Read("console");
}

TEST_F(Line, OutputWaitsInTheDriverUntilItIsFlushed) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  Send("Hello, caller");
  EXPECT_TRUE(CarrierPresent());
  EXPECT_FALSE(InputReady());
  EXPECT_EQ(LineStatus() & FossilStatus::TransmitEmpty, 0);
  EXPECT_EQ(ReadWaiting(peer.Get()), "");  // status requests do not write
  FlushFossilOutput();
  // The peer has to read before the next check, because bytes waiting in the socket still count as
  // not transmitted.
  EXPECT_EQ(ReadBytes(peer.Get(), 13), "Hello, caller");
  EXPECT_NE(LineStatus() & FossilStatus::TransmitEmpty, 0);
}

// Empty means the caller has it: what the line's own queue still holds counts too.
TEST_F(Line, TheTransmitterIsEmptyOnlyOnceTheCallerHasReadEverything) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  Send("User Number");
  FlushFossilOutput();
  EXPECT_FALSE(TransmitterEmpty());
  // Reads 6 of the 11 bytes, which leaves 5 in the socket's queue and the transmitter not yet
  // empty.
  EXPECT_EQ(ReadBytes(peer.Get(), 6), "User N");
  EXPECT_FALSE(TransmitterEmpty());
  EXPECT_EQ(ReadBytes(peer.Get(), 5), "umber");
  EXPECT_TRUE(TransmitterEmpty());
}

TEST_F(Line, AFullBufferGoesOutWithoutAFlush) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  Send(std::string(6000, 'x'));
  // The bound lets the driver write while up to MaxOutput bytes of its buffer are still free. The
  // rest of the 6000 may stay in the buffer, as nothing flushes it.
  EXPECT_GE(ReadWaiting(peer.Get()).size(), LineChannel::OutputCapacity - LineEncoder::MaxOutput);
}

TEST_F(Line, TheCallersBytesArriveThroughStatusAndReceive) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  const FossilWaitSet wait = LineWaitDescriptors();
  // With no output pending there is just the line itself to wait on, and only for input.
  ASSERT_EQ(wait.Count, 1u);
  EXPECT_EQ(wait.Descriptors[0].fd, door.Get());
  EXPECT_EQ(wait.Descriptors[0].events, POLLIN);
  // The explicit length keeps the zero byte, which would otherwise end the text. Without the
  // telnet option, 0 and 255 are ordinary data.
  WriteBytes(peer.Get(), std::string_view("e\0\xFF", 3));
  ASSERT_TRUE(InputWithin(5s));
  EXPECT_EQ(ReceiveAll(), std::string_view("e\0\xFF", 3));
}

TEST_F(Line, ThePeerClosingDropsCarrierForGood) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  EXPECT_TRUE(CarrierPresent());
  peer.Close();
  EXPECT_FALSE(CarrierPresent());
  // A send after the hang-up must return without the time-out flag and must not bring carrier
  // back.
  const FossilRegisters sent = Call(FossilFunction::Transmit, 'a');
  EXPECT_EQ(sent.AH() & FossilStatus::TimedOut, 0);  // a lost line is not a time-out
  EXPECT_FALSE(CarrierPresent());
}

// Between sends the driver looks at the line only now and then; the news
// still comes within that many requests, and at once after a flush.
TEST_F(Line, TheCallersBytesReachADoorThatKeepsSending) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  Send("x");
  WriteBytes(peer.Get(), "k");
  // Exactly as many requests as may pass between two looks at the line, so the key has to be
  // noticed by the last of them.
  Send(std::string(LineChannel::RequestsPerLookWhileSending, 'x'));
  EXPECT_TRUE(InputReady());
  EXPECT_EQ(ReceiveAll(), "k");

  Send("x");
  WriteBytes(peer.Get(), "j");
  FlushFossilOutput();
  EXPECT_TRUE(InputReady());
  EXPECT_EQ(ReceiveAll(), "j");
}

TEST_F(Line, AHangUpReachesADoorThatKeepsSending) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  Send("x");
  peer.Close();
  // No write to the socket is forced here, so the hang-up must be found by looking at the line and
  // not through a failed write.
  Send(std::string(LineChannel::RequestsPerLookWhileSending, 'x'));  // too little to fill the buffer
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(Line, CarrierDropsWhenThePeerClosesDuringALongWrite) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  EmulatedFossil patient({20s, 300ms});  // a slow reader on a busy machine is no time-out
  // Replaces the fixture's driver before the port is opened, so the long bound applies to this
  // line.
  InstallFossilDriver(patient);
  ASSERT_TRUE(FossilDetect());
  // A structured binding cannot be captured by a lambda in C++17, so the thread gets a plain
  // reference.
  Descriptor& caller = peer;
  std::thread reader([&caller] {
    ReadBytes(caller.Get(), 1000);
    caller.Close();
  });
  // 64 MiB is far more than the buffers on the way hold, so the loop is still sending when the
  // reader closes.
  const Outcome outcome = TransmitUntilStopped(64 << 20);
  // Joined before the checks, so a failing one cannot leave the thread running on a descriptor
  // that is gone.
  reader.join();
  EXPECT_EQ(outcome, Outcome::CarrierLost);
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(Line, APeerThatNeverReadsMakesTheSendTimeOut) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  EXPECT_EQ(TransmitUntilStopped(64 << 20), Outcome::TimedOut);
  // A caller who does not read is still connected: the time-out is reported by itself, and a flush
  // reports it again while the output stays stuck.
  EXPECT_TRUE(CarrierPresent());
  EXPECT_NE(Call(FossilFunction::FlushOutput).AH() & FossilStatus::TimedOut, 0);
}

TEST_F(Line, TheEndSendsWhatIsLeftAndGivesTheDescriptorItsModeBack) {
  auto [door, peer] = SocketPair();
  // Read before FossilDetect, which switches the descriptor to non-blocking; Release must bring
  // back exactly these flags.
  const int before = fcntl(door.Get(), F_GETFL);
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  EXPECT_NE(fcntl(door.Get(), F_GETFL) & O_NONBLOCK, 0);
  Send("Goodbye");
  // No flush comes first: Release itself must send the waiting bytes before it lets go of the
  // line.
  driver_.Release();
  EXPECT_EQ(ReadBytes(peer.Get(), 7), "Goodbye");
  EXPECT_EQ(fcntl(door.Get(), F_GETFL), before);
  EXPECT_NE(fcntl(door.Get(), F_GETFD), -1);  // the line stays open for the BBS
}

TEST_F(Line, TheEndGivesUpOnAPeerThatNeverReads) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()));
  ASSERT_TRUE(FossilDetect());
  ASSERT_EQ(TransmitUntilStopped(64 << 20), Outcome::TimedOut);
  driver_.Release();  // returns, though nothing more can go out
  // The mode is given back even though the remaining output could not be sent.
  EXPECT_EQ(fcntl(door.Get(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(Line, TcpConnectsToTheAddressOverEitherFamily) {
  struct Case {
    int Family;
    const char* Host;
  } cases[] = {{AF_INET, "127.0.0.1"}, {AF_INET6, "[::1]"}};
  for (const Case& c : cases) {
    Listener listener = ListenOnLoopback(c.Family);
    // A listener with port 0 could not be opened. That fails the test for IPv4 but only skips
    // IPv6, which a machine may lack.
    if (listener.Port == 0) {
      ASSERT_EQ(c.Family, AF_INET6) << "no IPv4 loopback";
      continue;  // a machine without IPv6 loopback
    }
    // A driver for each case, so the second address is opened afresh and not answered by the first
    // connection.
    EmulatedFossil driver({300ms, 300ms});
    InstallFossilDriver(driver);
    Set(std::string("tcp:") + c.Host + ":" + std::to_string(listener.Port));
    ASSERT_TRUE(FossilDetect()) << c.Host;
    // Accepting after FossilDetect works in one thread because the system completes the connection
    // while it waits in the listen queue.
    Descriptor peer = AcceptWithin(listener);
    ASSERT_GE(peer.Get(), 0) << c.Host;
    Send("menu");
    FlushFossilOutput();
    EXPECT_EQ(ReadBytes(peer.Get(), 4), "menu") << c.Host;
    WriteBytes(peer.Get(), "Q");
    ASSERT_TRUE(InputWithin(5s)) << c.Host;
    EXPECT_EQ(ReceiveAll(), "Q") << c.Host;
    peer.Close();
    EXPECT_FALSE(CarrierPresent()) << c.Host;
  }
}

TEST_F(Line, ASettingThatNamesNoUsableChannelLeavesThePortUnanswered) {
  Listener closed = ListenOnLoopback(AF_INET);
  const std::string refusedPort = std::to_string(closed.Port);
  // Closing the listener leaves a port number on which nothing listens, so a connection to it is
  // refused at once.
  closed.Socket.Close();
  struct Case {
    std::string Value;
    std::string Console;
  } cases[] = {
      {"modem", "FOSSIL_COM2: unknown channel 'modem'\n"},
      {"fd:987", "FOSSIL_COM2: descriptor 987 is not open\n"},
      {"serial:/nonexistent/ttyS0", "FOSSIL_COM2: cannot open /nonexistent/ttyS0: No such file or directory\n"},
      {"serial:/dev/null", "FOSSIL_COM2: /dev/null is not a serial device: Inappropriate ioctl for device\n"},
      {"tcp:127.0.0.1:" + refusedPort,
       "FOSSIL_COM2: cannot connect to 127.0.0.1:" + refusedPort + ": Connection refused\n"},
  };
  for (const Case& c : cases) {
    Set(c.Value);
    // Starts as true so that the later check proves FossilDetect returned false.
    bool present = true;
    // The whole console text is compared, so one attempt must print its message exactly once. The
    // same driver is asked for each value, so a failed open must not stop it from reading the next
    // setting.
    EXPECT_EQ(ConsoleDuring([&] { present = FossilDetect(); }), c.Console) << c.Value;
    EXPECT_FALSE(present) << c.Value;
    EXPECT_EQ(InitFunction, FossilFunction::InitialiseExtended) << c.Value;  // the driver itself answered
    // Call sends the function in AH and zero in AL; an unanswered port hands AX back unchanged.
    EXPECT_EQ(Call(FossilFunction::Status).AX, 0x0300) << c.Value;           // the port does not
  }
}

TEST_F(Line, ASerialDeviceIsRawKeepsTheLineUpAndTakesFlowControl) {
  Descriptor master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(master.Get(), 0);
  // The slave side can be opened only after grantpt and unlockpt.
  ASSERT_EQ(grantpt(master.Get()), 0);
  ASSERT_EQ(unlockpt(master.Get()), 0);
  const std::string device = ptsname(master.Get());
  Set("serial:" + device + ":9600");
  Session.ComPort = 1;
  // The request must be remembered until the device is opened; the CRTSCTS check below shows that
  // it was.
  EnableFlowControl();  // the start-up asks before the port is opened
  ASSERT_TRUE(FossilDetect());

  // Terminal modes belong to the device, not to a descriptor, so a second open sees what the
  // driver set.
  Descriptor slave(open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios mode{};
  ASSERT_EQ(tcgetattr(slave.Get(), &mode), 0);
  slave.Close();
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u);
  // CLOCAL ignores the modem control lines, and a clear HUPCL keeps the last close from dropping
  // them.
  EXPECT_NE(mode.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(mode.c_cflag & HUPCL, 0u);
  EXPECT_NE(mode.c_cflag & CRTSCTS, 0u);
  // Software flow control must be off, or the bytes for Ctrl-S and Ctrl-Q would be swallowed as
  // stop and start.
  EXPECT_EQ(mode.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(cfgetospeed(&mode), static_cast<speed_t>(B9600));

  Send("\r\n\xDB");
  FlushFossilOutput();
  // With output processing on, the line feed would gain a second carriage return.
  EXPECT_EQ(ReadBytes(master.Get(), 3), "\r\n\xDB");
  WriteBytes(master.Get(), "y\r");
  ASSERT_TRUE(InputWithin(5s));
  EXPECT_EQ(ReceiveAll(), "y\r");
  master.Close();  // a pty has no DCD: the peer closing is the hang-up
  EXPECT_FALSE(CarrierPresent());
}

// A BBS that runs the door under forkpty hands it a terminal in the modes of
// an interactive shell; the door takes it raw and gives those modes back.
TEST_F(Line, AnInheritedTerminalIsRawForTheCallAndGetsItsModesBack) {
  Descriptor master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  ASSERT_GE(master.Get(), 0);
  ASSERT_EQ(grantpt(master.Get()), 0);
  ASSERT_EQ(unlockpt(master.Get()), 0);
  Descriptor slave(open(ptsname(master.Get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios before{};
  ASSERT_EQ(tcgetattr(slave.Get(), &before), 0);
  // Makes sure the terminal starts with some of these modes on; otherwise finding them off later
  // would prove nothing.
  ASSERT_NE(before.c_lflag & (ICANON | ECHO | ISIG), 0u);
  Set("fd:" + std::to_string(slave.Get()));
  ASSERT_TRUE(FossilDetect());

  termios raw{};
  ASSERT_EQ(tcgetattr(slave.Get(), &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  // These bytes show a mode left on: 0x03 would raise an interrupt, 0x13 would stop output, the
  // carriage return would become a line feed, and 0xC5 stripped to seven bits would be 0x45.
  WriteBytes(master.Get(), "e\x03\x13\r\xC5");
  ASSERT_TRUE(InputWithin(5s));
  std::string keys = ReceiveAll();
  while (keys.size() < 5 && InputWithin(1s)) keys += ReceiveAll();
  EXPECT_EQ(keys, "e\x03\x13\r\xC5");
  EXPECT_EQ(ReadWaiting(master.Get()), "");  // nothing echoed
  Send("\r\n");
  FlushFossilOutput();
  EXPECT_EQ(ReadBytes(master.Get(), 2), "\r\n");

  driver_.Release();
  termios after{};
  // The test still owns this descriptor and Release leaves it open, so the restored modes can be
  // read from it.
  ASSERT_EQ(tcgetattr(slave.Get(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST_F(Line, TelnetNegotiatesOnceAndKeepsItOutOfTheCallersInput) {
  Listener listener = ListenOnLoopback(AF_INET);
  ASSERT_NE(listener.Port, 0);
  Set("tcp:127.0.0.1:" + std::to_string(listener.Port) + ",telnet");
  ASSERT_TRUE(FossilDetect());
  Descriptor peer = AcceptWithin(listener);
  ASSERT_GE(peer.Get(), 0);
  // The driver speaks first: it offers to echo, to suppress go-ahead and to send binary, and asks
  // for binary in return. The sv suffix keeps the zero bytes in the comparison.
  EXPECT_EQ(ReadBytes(peer.Get(), 12), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00"sv);

  // A window-size offer split across two reads, between two keys.
  WriteBytes(peer.Get(), "a\xFF");
  ASSERT_TRUE(InputWithin(5s));
  // Yields just "a": the lone 255 may begin a command, so it is held until the next read.
  std::string keys = ReceiveAll();
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \x1F escape.
  WriteBytes(peer.Get(),
             "\xFB\x1F"
             "b\r\n");
  ASSERT_TRUE(InputWithin(5s));
  keys += ReceiveAll();
  // The offer is removed from the input, and the line feed after the carriage return is dropped so
  // that Enter arrives as one key.
  EXPECT_EQ(keys, "ab\r");

  Send("\xFF!");
  FlushFossilOutput();
  EXPECT_EQ(ReadBytes(peer.Get(), 6), "\xFF\xFE\x1F\xFF\xFF!"sv);  // the refusal, then the doubled 255
}

TEST_F(Line, Utf8ShowsThePcCharactersOnAUnicodeTerminal) {
  auto [door, peer] = SocketPair();
  Set("fd:" + std::to_string(door.Get()) + ",utf8");
  ASSERT_TRUE(FossilDetect());
  Send("\xC9\xCD\xBB\f\x1B[2J\x1B[1;33m\xFE\x1B[");
  FlushFossilOutput();  // a sequence begun is not held back from a wait
  // The form feed and the clear-screen sequence both become home, clear: on a PC screen clearing
  // also homes the cursor, which other terminals do not do by themselves. The colour sequence
  // passes unchanged.
  const std::string expected = "╔═╗\x1B[H\x1B[2J\x1B[H\x1B[2J\x1B[1;33m■\x1B[";
  // The size counts bytes, not characters; each of the four drawn characters takes three in UTF-8.
  EXPECT_EQ(ReadBytes(peer.Get(), expected.size()), expected);
}

}  // namespace
