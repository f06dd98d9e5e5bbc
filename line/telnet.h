#pragma once

// The telnet protocol on a line (RFC 854/855, options after RFC 1143's rules
// so that no negotiation loops): the door offers echo, suppress-go-ahead and
// binary both ways once at the start, keeps negotiation out of the caller's
// input, and turns the CR NUL and CR LF of a telnet client's Enter into CR.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Telnet {
constexpr std::uint8_t Iac = 255;
constexpr std::uint8_t Dont = 254;
constexpr std::uint8_t Do = 253;
constexpr std::uint8_t Wont = 252;
constexpr std::uint8_t Will = 251;
constexpr std::uint8_t Subnegotiation = 250;
constexpr std::uint8_t SubnegotiationEnd = 240;
constexpr std::uint8_t Binary = 0;
constexpr std::uint8_t Echo = 1;
constexpr std::uint8_t SuppressGoAhead = 3;
}  // namespace Telnet

struct TelnetInput {
  bool HasData = false;
  std::uint8_t Data = 0;
  std::array<std::uint8_t, 3> Reply{};
  std::size_t ReplyLength = 0;
};

class TelnetFilter {
 public:
  // The offers sent once when the line opens.
  std::string_view Open();
  // One received byte: the caller's data it carries, if any, and the answer it asks for.
  TelnetInput Take(std::uint8_t byte);

 private:
  enum class Reading : std::uint8_t { Data, AfterCr, Command, Option, Sub, SubCommand };
  enum class OptionState : std::uint8_t { No, Yes, WantYes };

  TelnetInput Command(std::uint8_t byte);
  TelnetInput Negotiate(std::uint8_t verb, std::uint8_t option);

  Reading reading_ = Reading::Data;
  std::uint8_t verb_ = 0;
  std::array<OptionState, 256> ours_{};    // options this end performs
  std::array<OptionState, 256> theirs_{};  // options the client performs
};
