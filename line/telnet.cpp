/*
 * Separates telnet commands from the caller's data, one byte at a time. Open marks the offered
 * options as awaiting an answer and returns the bytes to send; it belongs before the first Take,
 * or the client's answers would look like new requests. Take keeps its place between calls, so a
 * command split over two reads is still recognised, and it hands option requests to Negotiate.
 * What comes back is a data byte, a three-byte reply for the caller to send, or nothing.
 */
#include "line/telnet.h"

namespace {

constexpr std::uint8_t Cr = 13;
constexpr std::uint8_t Lf = 10;

constexpr std::array<std::uint8_t, 12> Offers{
    Telnet::Iac, Telnet::Will, Telnet::Echo,   Telnet::Iac, Telnet::Will, Telnet::SuppressGoAhead,
    Telnet::Iac, Telnet::Will, Telnet::Binary, Telnet::Iac, Telnet::Do,   Telnet::Binary};

bool WePerform(std::uint8_t option) {
  return option == Telnet::Echo || option == Telnet::SuppressGoAhead || option == Telnet::Binary;
}

// Echo is missing here on purpose of the table's split: a client's WILL ECHO is answered with
// DONT, while this end performs the echo.
bool TheyMayPerform(std::uint8_t option) { return option == Telnet::SuppressGoAhead || option == Telnet::Binary; }

TelnetInput DataByte(std::uint8_t byte) {
  TelnetInput input;
  input.HasData = true;
  input.Data = byte;
  return input;
}

TelnetInput Answer(std::uint8_t verb, std::uint8_t option) {
  TelnetInput input;
  input.Reply = {Telnet::Iac, verb, option};
  input.ReplyLength = 3;
  return input;
}

}  // namespace

std::string_view TelnetFilter::Open() {
  ours_[Telnet::Echo] = OptionState::WantYes;
  ours_[Telnet::SuppressGoAhead] = OptionState::WantYes;
  ours_[Telnet::Binary] = OptionState::WantYes;
  theirs_[Telnet::Binary] = OptionState::WantYes;
  return {reinterpret_cast<const char*>(Offers.data()), Offers.size()};
}

TelnetInput TelnetFilter::Take(std::uint8_t byte) {
  switch (reading_) {
    case Reading::AfterCr:
      // The CR itself has already gone out as data, so a NUL or LF after it is dropped. Any other
      // byte is handled as ordinary data, and a second CR starts the same wait again.
      reading_ = Reading::Data;
      if (byte == 0 || byte == Lf) return {};
      [[fallthrough]];
    case Reading::Data:
      if (byte == Telnet::Iac) {
        reading_ = Reading::Command;
        return {};
      }
      if (byte == Cr) reading_ = Reading::AfterCr;
      return DataByte(byte);
    case Reading::Command: return Command(byte);
    case Reading::Option: reading_ = Reading::Data; return Negotiate(verb_, byte);
    case Reading::Sub:
      if (byte == Telnet::Iac) reading_ = Reading::SubCommand;
      return {};
    case Reading::SubCommand:
      if (byte == Telnet::Iac) {
        reading_ = Reading::Sub;  // a doubled 255 inside the subnegotiation
        return {};
      }
      if (byte == Telnet::SubnegotiationEnd) {
        reading_ = Reading::Data;
        return {};
      }
      // A subnegotiation left open: take the command that follows as one.
      return Command(byte);
  }
  return {};
}

// Goes back to Data first; only an option verb or a subnegotiation changes that. A doubled 255
// yields one data byte 255.
TelnetInput TelnetFilter::Command(std::uint8_t byte) {
  reading_ = Reading::Data;
  switch (byte) {
    case Telnet::Iac: return DataByte(Telnet::Iac);
    case Telnet::Will:
    case Telnet::Wont:
    case Telnet::Do:
    case Telnet::Dont:
      verb_ = byte;
      reading_ = Reading::Option;
      return {};
    case Telnet::Subnegotiation: reading_ = Reading::Sub; return {};
    default: return {};  // NOP, GA, AYT and the like ask nothing of a door
  }
}

// DO and DONT concern options of this end, WILL and WONT those of the client, so the two tables
// stay apart. After Open, DO ECHO finds WantYes and gets no reply. WILL 24 finds No and is refused
// with 255 254 24, leaving the state at No.
TelnetInput TelnetFilter::Negotiate(std::uint8_t verb, std::uint8_t option) {
  const bool aboutOurs = verb == Telnet::Do || verb == Telnet::Dont;
  OptionState& state = aboutOurs ? ours_[option] : theirs_[option];
  const bool wanted = verb == Telnet::Do || verb == Telnet::Will;
  const std::uint8_t agree = aboutOurs ? Telnet::Will : Telnet::Do;
  const std::uint8_t refuse = aboutOurs ? Telnet::Wont : Telnet::Dont;
  if (wanted) {
    if (state == OptionState::WantYes) {
      state = OptionState::Yes;  // the answer to our own offer
      return {};
    }
    // Confirming an option already on would invite another confirmation, and the two ends could go
    // on without end.
    if (state == OptionState::Yes) return {};
    if (aboutOurs ? WePerform(option) : TheyMayPerform(option)) {
      state = OptionState::Yes;
      return Answer(agree, option);
    }
    return Answer(refuse, option);
  }
  // Only an option that was on is acknowledged. Turning down our offer, or repeating a refusal,
  // changes nothing that needs an answer.
  const OptionState before = state;
  state = OptionState::No;
  if (before == OptionState::Yes) return Answer(refuse, option);
  return {};
}
