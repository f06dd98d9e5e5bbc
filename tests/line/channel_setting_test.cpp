/*
 * Checks ParseChannelSetting against three tables: settings that name a channel, the drop file and
 * plain options, and settings that must be refused. Each test walks its table and parses one text
 * per row. An accepted text gives a Setting to compare field by field, and a refused one gives no
 * Setting and an exact Error text. The rows share no state, so their order does not matter.
 */
#include "line/channel_setting.h"

#include <gtest/gtest.h>

namespace {

TEST(ChannelSetting, NamesTheChannelAndItsOptions) {
  struct Case {
    // A null pointer stands for a setting that is not there, and must give the same result as an
    // empty text or "stdio".
    const char* Value;
    ChannelKind Kind;
    // The expected value is -1 for the kinds that carry no number, because 0 is a real descriptor,
    // as "fd:0,telnet,utf8" shows.
    int Descriptor;
    const char* Host;
    // The port stays text and comes after the last colon: "tcp:::1:2323" gives host "::1" and
    // service "2323", the same as the bracketed form.
    const char* Service;
    const char* Device;
    // Stays 0 when no speed is given. A colon alone does not start a speed: the by-path device
    // ends in ":14.0-port0" and is expected back whole.
    int Baud;
    bool Telnet, Utf8;
  } cases[] = {
      {nullptr, ChannelKind::Stdio, -1, "", "", "", 0, false, false},
      {"", ChannelKind::Stdio, -1, "", "", "", 0, false, false},
      {"stdio", ChannelKind::Stdio, -1, "", "", "", 0, false, false},
      {"STDIO,utf8", ChannelKind::Stdio, -1, "", "", "", 0, false, true},
      {"fd:5", ChannelKind::Descriptor, 5, "", "", "", 0, false, false},
      {"fd:0,telnet,utf8", ChannelKind::Descriptor, 0, "", "", "", 0, true, true},
      {"fd:007", ChannelKind::Descriptor, 7, "", "", "", 0, false, false},
      {"fd:2147483647", ChannelKind::Descriptor, 2147483647, "", "", "", 0, false, false},
      {"tcp:127.0.0.1:2323", ChannelKind::Tcp, -1, "127.0.0.1", "2323", "", 0, false, false},
      {"tcp:bbs.example.org:23,telnet", ChannelKind::Tcp, -1, "bbs.example.org", "23", "", 0, true, false},
      {"tcp:[::1]:2323", ChannelKind::Tcp, -1, "::1", "2323", "", 0, false, false},
      {"tcp:::1:2323", ChannelKind::Tcp, -1, "::1", "2323", "", 0, false, false},
      {"serial:/dev/ttyS0", ChannelKind::Serial, -1, "", "", "/dev/ttyS0", 0, false, false},
      {"serial:/dev/ttyUSB1:38400,Telnet", ChannelKind::Serial, -1, "", "", "/dev/ttyUSB1", 38400, true, false},
      {"serial:/dev/serial/by-path/pci-0000:00:14.0-port0", ChannelKind::Serial, -1, "", "",
       "/dev/serial/by-path/pci-0000:00:14.0-port0", 0, false, false},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so that row gets a label of its own.
    const std::string label = c.Value == nullptr ? "unset" : c.Value;
    const ParsedChannelSetting parsed = ParseChannelSetting(c.Value);
    // ASSERT rather than EXPECT, since the next line dereferences Setting; a failure here leaves
    // the test and skips the remaining rows.
    ASSERT_TRUE(parsed.Setting) << label << ": " << parsed.Error;
    const ChannelSetting& setting = *parsed.Setting;
    EXPECT_EQ(setting.Kind, c.Kind) << label;
    EXPECT_EQ(setting.Descriptor, c.Descriptor) << label;
    EXPECT_EQ(setting.Host, c.Host) << label;
    EXPECT_EQ(setting.Service, c.Service) << label;
    EXPECT_EQ(setting.Device, c.Device) << label;
    EXPECT_EQ(setting.Baud, c.Baud) << label;
    EXPECT_EQ(setting.Telnet, c.Telnet) << label;
    EXPECT_EQ(setting.Utf8, c.Utf8) << label;
  }
}

TEST(ChannelSetting, DropfileTakesTheDropFilesHandleCodedAsTheOptionsSay) {
  struct Case {
    const char* Value;
    // Telnet and Plain may both be false, but both true is an error, which the table of refused
    // values covers.
    bool FromDropFile, Telnet, Plain;
  } cases[] = {
      {"dropfile", true, false, false},
      {"DropFile,plain", true, false, true},
      {"dropfile,telnet", true, true, false},
      {"fd:3,plain", false, false, true},
  };
  for (const Case& c : cases) {
    const ParsedChannelSetting parsed = ParseChannelSetting(c.Value);
    ASSERT_TRUE(parsed.Setting) << c.Value << ": " << parsed.Error;
    EXPECT_EQ(parsed.Setting->FromDropFile, c.FromDropFile) << c.Value;
    EXPECT_EQ(parsed.Setting->Telnet, c.Telnet) << c.Value;
    EXPECT_EQ(parsed.Setting->Plain, c.Plain) << c.Value;
  }
}

TEST(ChannelSetting, AValueNamingNoChannelSaysWhy) {
  struct Case {
    const char* Value;
    // The message quotes only the part at fault, so "fd:3x" reports '3x', while an unknown channel
    // is quoted whole, colon included.
    const char* Error;
  } cases[] = {
      {"modem", "unknown channel 'modem'"},
      {"com1:", "unknown channel 'com1:'"},
      {"fd", "unknown channel 'fd'"},
      {"fd:", "bad descriptor number ''"},
      {"fd:-1", "bad descriptor number '-1'"},
      {"fd:3x", "bad descriptor number '3x'"},
      {"fd:+3", "bad descriptor number '+3'"},
      {"fd: 3", "bad descriptor number ' 3'"},
      {"fd:2147483648", "bad descriptor number '2147483648'"},
      {"tcp:localhost", "no port in TCP address 'localhost'"},
      {"tcp::23", "bad TCP address ':23'"},
      {"tcp:[::1]23", "bad TCP address '[::1]23'"},
      {"serial:", "no serial device named"},
      {"serial:/dev/ttyS0:12345", "bad serial speed '12345'"},
      {"serial:/dev/ttyS0:99999999999", "bad serial speed '99999999999'"},
      {"stdio,ansi", "unknown option 'ansi'"},
      {"stdio,", "unknown option ''"},
      {"dropfile,telnet,plain", "both telnet and plain"},
      {"dropfile:3", "unknown channel 'dropfile:3'"},
  };
  for (const Case& c : cases) {
    const ParsedChannelSetting parsed = ParseChannelSetting(c.Value);
    // Nothing is dereferenced in this loop, so EXPECT lets the remaining rows run after a failure.
    EXPECT_FALSE(parsed.Setting) << c.Value;
    EXPECT_EQ(parsed.Error, c.Error) << c.Value;
  }
}

}  // namespace
