/*
 * Drives a TelnetFilter with bytes as a telnet client sends them and checks both results: the data
 * meant for the session and the replies owed to the client. Feed passes the bytes singly and
 * gathers the two streams in an Exchange. Tests of incoming bytes call Open first, since the
 * answers depend on the offers already made.
 */
#include "line/telnet.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::literals;

namespace {

struct Exchange {
  std::string Data;
  std::string Replies;
};

Exchange Feed(TelnetFilter& filter, std::string_view bytes) {
  Exchange exchange;
  for (const char byte : bytes) {
    const TelnetInput input = filter.Take(static_cast<std::uint8_t>(byte));
    if (input.HasData) exchange.Data.push_back(static_cast<char>(input.Data));
    exchange.Replies.append(reinterpret_cast<const char*>(input.Reply.data()), input.ReplyLength);
  }
  return exchange;
}

TEST(Telnet, TheOffersAreEchoSuppressGoAheadAndBinaryBothWays) {
  TelnetFilter filter;
  // In telnet's codes this is WILL echo (1), WILL suppress go-ahead (3), WILL binary (0) and DO
  // binary. The sv suffix keeps the zero bytes, at which a plain C string would end.
  EXPECT_EQ(filter.Open(), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFB\x00\xFF\xFD\x00"sv);
}

// Enter must arrive as one CR, so an LF or NUL is dropped right after a CR and kept elsewhere. A
// command inside an open subnegotiation ends it: after FF F1 the d is data again.
TEST(Telnet, InputKeepsTheCallersBytesOnly) {
  struct Case {
    const char* Name;
    std::string_view In;
    std::string_view Data;
  } cases[] = {
      {"plain keys", "q1 ", "q1 "},
      {"doubled 255",
       "a\xFF\xFF"
       "b",
       "a\xFF"
       "b"},
      {"enter as CR LF", "x\r\ny", "x\ry"},
      {"enter as CR NUL", "x\r\0y"sv, "x\ry"},
      {"lone CR", "\rz", "\rz"},
      {"two enters", "\r\r\n", "\r\r"},
      {"NUL not after CR", "\0a"sv, "\0a"sv},
      {"LF alone", "\n", "\n"},
      {"commands without options",
       "a\xFF\xF1"
       "b\xFF\xF9"
       "c",
       "abc"},
      {"subnegotiation",
       "a\xFF\xFA\x18\x00VT100\xFF\xF0"
       "b"sv,
       "ab"},
      {"255 inside a subnegotiation",
       "\xFF\xFA\x1F\xFF\xFF\x00\xFF\xF0"
       "c"sv,
       "c"},
      {"subnegotiation left open",
       "\xFF\xFA\x18xx\xFF\xF1"
       "d",
       "d"},
      {"negotiation between keys",
       "a\xFF\xFB\x1F"
       "b",
       "ab"},
  };
  for (const Case& c : cases) {
    TelnetFilter filter;
    filter.Open();
    EXPECT_EQ(Feed(filter, c.In).Data, c.Data) << c.Name;
  }
}

// Only a change of state or a refusal is answered. After DO 1 accepts the echo offer silently, the
// first DONT 1 draws WONT 1 and the second nothing; an unsupported option is refused each time it
// is asked for.
TEST(Telnet, NegotiationIsAnsweredOnceAndNeverLoops) {
  struct Case {
    const char* Name;
    std::string_view In;
    std::string_view Replies;
  } cases[] = {
      {"our offers accepted", "\xFF\xFD\x01\xFF\xFD\x03\xFF\xFD\x00\xFF\xFB\x00"sv, ""sv},
      {"accepted twice", "\xFF\xFD\x01\xFF\xFD\x01"sv, ""sv},
      {"refused offer", "\xFF\xFE\x01"sv, ""sv},
      {"refused after accepting", "\xFF\xFD\x01\xFF\xFE\x01\xFF\xFE\x01"sv, "\xFF\xFC\x01"sv},
      {"an option we do not do", "\xFF\xFD\x18\xFF\xFD\x18"sv, "\xFF\xFC\x18\xFF\xFC\x18"sv},
      {"window size offered", "\xFF\xFB\x1F"sv, "\xFF\xFE\x1F"sv},
      {"client suppresses go-ahead", "\xFF\xFB\x03\xFF\xFB\x03"sv, "\xFF\xFD\x03"sv},
      {"client echo refused", "\xFF\xFB\x01"sv, "\xFF\xFE\x01"sv},
      {"client leaves binary", "\xFF\xFB\x00\xFF\xFC\x00"sv, "\xFF\xFE\x00"sv},
      {"client won't what it never did", "\xFF\xFC\x05"sv, ""sv},
      {"echo asked for again", "\xFF\xFE\x01\xFF\xFD\x01"sv, "\xFF\xFB\x01"sv},
  };
  for (const Case& c : cases) {
    TelnetFilter filter;
    filter.Open();
    const Exchange exchange = Feed(filter, c.In);
    EXPECT_EQ(exchange.Replies, c.Replies) << c.Name;
    EXPECT_EQ(exchange.Data, "") << c.Name;
  }
}

}  // namespace
