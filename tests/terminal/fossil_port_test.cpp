/*
 * Drives the port layer against a scripted driver and checks the register values of the calls it
 * makes. The fixture resets the global Session and installs the driver; each test then sets
 * session or driver state, calls the port functions and compares the driver's record of calls and
 * sent bytes.
 */
#include "terminal/fossil_port.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "session/session.h"
#include "tests/support/scripted_fossil.h"

namespace {

class PortLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Session outlives each test, so it is reset first; the port is set afterwards or the reset
    // would wipe it out.
    Session = DoorSession{};
    Session.ComPort = 2;
    InstallFossilDriver(driver_);
  }
  // The driver is a member of the fixture, so it is uninstalled before it is destroyed.
  void TearDown() override { RemoveFossilDriver(); }

  // (AH, DX) of every call the driver saw.
  std::vector<std::pair<int, int>> Calls() const {
    std::vector<std::pair<int, int>> calls;
    for (const ScriptedFossil::Call& call : driver_.Calls) calls.emplace_back(call.In.AH(), call.In.DX);
    return calls;
  }

  ScriptedFossil driver_;
};

TEST_F(PortLayer, DetectionProbesThenInitialisesThePort) {
  using CallList = std::vector<std::pair<int, int>>;
  struct Case {
    const char* Name;
    bool Answers1C, Answers04;
    // One bit for each port: 0x0B is 1011 in binary, so bit 2 is clear and the session's port 2
    // goes unanswered.
    std::uint8_t AnsweredPorts;
    // 1Ch is probed on port 0xFF, then 04h if that gets no answer. The last function tried is
    // called on port 2, even when neither probe was answered, and that call decides the result.
    CallList Expected;
    std::uint8_t Function;
    bool Present;
  } cases[] = {
      {"only 04h", false, true, 0x0F, {{0x1C, 0xFF}, {0x04, 0xFF}, {0x04, 2}}, 0x04, true},
      {"1Ch", true, true, 0x0F, {{0x1C, 0xFF}, {0x1C, 2}}, 0x1C, true},
      {"no driver", false, false, 0x0F, {{0x1C, 0xFF}, {0x04, 0xFF}, {0x04, 2}}, 0x04, false},
      {"driver without the port", true, false, 0x0B, {{0x1C, 0xFF}, {0x1C, 2}}, 0x1C, false},
  };
  for (const Case& c : cases) {
    // The installed object stays the same; assigning to it empties the calls recorded for the
    // previous case.
    driver_ = ScriptedFossil{};
    driver_.Answers1C = c.Answers1C;
    driver_.Answers04 = c.Answers04;
    driver_.AnsweredPorts = c.AnsweredPorts;
    // Starts as the opposite of the expected value, so the check below fails unless FossilDetect
    // stores its result.
    Session.FossilPresent = !c.Present;
    EXPECT_EQ(FossilDetect(), c.Present) << c.Name;
    EXPECT_EQ(Session.FossilPresent, c.Present) << c.Name;
    EXPECT_EQ(InitFunction, c.Function) << c.Name;
    EXPECT_EQ(Calls(), c.Expected) << c.Name;
    for (const ScriptedFossil::Call& call : driver_.Calls) {
      EXPECT_EQ(call.In.AL(), 0) << c.Name;
      EXPECT_EQ(call.In.BX, 0) << c.Name;
      EXPECT_EQ(call.In.CX, 0) << c.Name;
    }
  }
}

TEST_F(PortLayer, ALocalSessionNeverCallsTheDriver) {
  Session.LocalMode = true;
  EXPECT_TRUE(FossilDetect());
  EXPECT_TRUE(Session.FossilPresent);
  FossilSend('A');
  FlushFossilOutput();
  EXPECT_TRUE(TransmitterReady());
  EXPECT_EQ(LineWaitDescriptors().Count, 0u);
  EXPECT_TRUE(driver_.Calls.empty());
  EXPECT_TRUE(driver_.Sent.empty());
}

TEST_F(PortLayer, SendingWaitsForRoomInTheTransmitBuffer) {
  driver_.StatusCallsWithoutRoom = 3;
  FossilSend(0xC9);
  // Three status calls without room and a fourth with it come before the one transmit call.
  EXPECT_EQ(driver_.Functions(), (std::vector<std::uint8_t>{0x03, 0x03, 0x03, 0x03, 0x01}));
  const FossilRegisters& transmit = driver_.Calls.back().In;
  EXPECT_EQ(transmit.AL(), 0xC9);
  EXPECT_EQ(transmit.DX, 2);
  EXPECT_EQ(transmit.BX, 0);
  EXPECT_EQ(transmit.CX, 0);
  // Stops one short of the end, because the last call is the transmit checked above.
  for (std::size_t index = 0; index + 1 < driver_.Calls.size(); ++index) {
    EXPECT_EQ(driver_.Calls[index].In.AX, 0x0300);
    EXPECT_EQ(driver_.Calls[index].In.DX, 2);
  }
  EXPECT_EQ(driver_.Sent, "\xC9");
}

TEST_F(PortLayer, BufferedOutputSkipsTheStatusWait) {
  Session.OutputBuffered = true;
  driver_.StatusCallsWithoutRoom = -1;
  FossilSend('x');
  FossilSend('y');
  // With buffered output no 03h request is made, so two sends are just two 01h calls.
  EXPECT_EQ(driver_.Functions(), (std::vector<std::uint8_t>{0x01, 0x01}));
  EXPECT_EQ(driver_.Sent, "xy");
}

TEST_F(PortLayer, StatusQueriesReadTheirBits) {
  driver_.Input = {'k'};
  EXPECT_TRUE(InputReady());
  EXPECT_TRUE(FossilInputReady(2));
  EXPECT_TRUE(CarrierPresent());
  // An exact match: the carrier is up here, yet it adds no bit to this value.
  EXPECT_EQ(LineStatus(), FossilStatus::InputWaiting | FossilStatus::TransmitRoom | FossilStatus::TransmitEmpty);
  EXPECT_TRUE(TransmitterReady());
  EXPECT_EQ(FossilReceive(2), 'k');
  EXPECT_EQ(driver_.Calls.back().In.AX, 0x0200);
  EXPECT_EQ(driver_.Calls.back().In.DX, 2);
  // The receive took the only waiting key.
  EXPECT_FALSE(InputReady());

  driver_.Carrier = false;
  EXPECT_FALSE(CarrierPresent());
  // The first status call uses up this single refusal, so the second finds room.
  driver_.StatusCallsWithoutRoom = 1;
  EXPECT_FALSE(TransmitterReady());
  EXPECT_TRUE(TransmitterReady());
  for (const ScriptedFossil::Call& call : driver_.Calls) {
    if (call.In.AH() == 0x03) {
      EXPECT_EQ(call.In.AX, 0x0300);
    }
  }
}

TEST_F(PortLayer, FlowControlAndFlushAddressTheSessionsPort) {
  Session.ComPort = 0;
  EnableFlowControl();
  // Changing the port between the calls shows that it is read from Session each time.
  Session.ComPort = 3;
  FlushFossilOutput();
  ASSERT_EQ(driver_.Calls.size(), 2u);
  EXPECT_EQ(driver_.Calls[0].In.AX, 0x0F02);
  EXPECT_EQ(driver_.Calls[0].In.DX, 0);
  EXPECT_EQ(driver_.Calls[1].In.AX, 0x0800);
  EXPECT_EQ(driver_.Calls[1].In.DX, 3);
}

TEST_F(PortLayer, TheWaitUsesTheDriversDescriptors) {
  driver_.Wait.Descriptors[0] = {7, POLLIN, 0};
  driver_.Wait.Count = 1;
  const FossilWaitSet wait = LineWaitDescriptors();
  // Stops the test here if the set is empty, before its first entry is read.
  ASSERT_EQ(wait.Count, 1u);
  EXPECT_EQ(wait.Descriptors[0].fd, 7);
}

}  // namespace
