#include "door/termination.h"

#include <array>
#include <string_view>

#include "door/console_owner.h"
#include "door/dropfile.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/release.h"
#include "platform/runtime.h"
#include "session/format.h"
#include "session/session.h"
#include "session/text_ops.h"

namespace {

constexpr std::string_view ErrorLogName = "PROG_ERR.LOG";

Text255 faultCause;  // set just before the fault, which ends the run
DropFileOfCall reportedDropFile;

struct ReasonTexts {
  Text255 Short;
  Text255 Long;
};

// BBS tools match the DORINFO1.DEF lines as they have always been. A
// DOOR32.SYS or DOOR.SYS comes from the command line, and its path as given
// there tells the sysop which node's file the BBS did not write.
ReasonTexts MissingDropFileTexts() {
  const DropFileOfCall& file = reportedDropFile;
  if (file.Kind == DropFileKind::Dorinfo) return {"Dorinfo1.Def file not found", "Cannot Find Dorinfo1.def"};
  const Text255 path(file.Path);
  return {path + " file not found", "Cannot Find " + path};
}

ReasonTexts TextsOf(ExitReason reason) {
  switch (reason) {
    case ExitReason::Normal: return {"Normal termination", ""};
    case ExitReason::CarrierLost: return {"Carrier lost", "Carrier Lost"};
    case ExitReason::TimeLimitExceeded: return {"Time limit exceeded", "Time Limit Exceeded"};
    case ExitReason::UserInactivity: return {"User inactivity timeout", "User Inactivity Timeout"};
    case ExitReason::DropFileMissing: return MissingDropFileTexts();
    case ExitReason::DirectoryError: return {"Directory read/change error", "Directory Change/Read Error"};
    case ExitReason::SendTimeout: return {"CTS - Clear To Send Error/Time Out", "CTS Timeout"};
    case ExitReason::ConfigFileMissing: return {"VALDREK.CFG not found, please check documentation", ""};
  }
  return {"", ""};
}

std::string_view FaultCategory(std::int16_t code) {
  if (code >= 1 && code <= 99) return "DOS ERROR      :";
  if (code >= 100 && code <= 149) return "I/O ERROR      :";
  if (code >= 150 && code <= 199) return "CRITICAL ERROR :";
  if (code >= 200 && code <= 249) return "FATAL ERROR    :";
  return "UNKNOWN ERROR  :";
}

std::string_view FaultMessage(std::int16_t code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Bad file handle";
    case 12: return "Bad file access code";
    case 15: return "Bad drive number";
    case 16: return "Can't remove current dir";
    case 17: return "Can't rename across drives";
    case 100: return "Disk read error, read past eof on Typed File";
    case 101: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Bad numeric format";
    case 150: return "Disk is write-protected";
    case 151: return "Unknown diskette unit";
    case 152: return "Drive not ready";
    case 153: return "Unknown command";
    case 154: return "CRC error in data";
    case 155: return "Bad drive request structure length";
    case 156: return "Disk seek error";
    case 157: return "Unknown diskette type";
    case 158: return "Sector not found";
    case 159: return "Printer out of paper";
    case 160: return "Device write fault";
    case 161: return "Device read fault";
    case 162: return "Hardware failure";
    case 200: return "Division by zero";
    case 201: return "Range check";
    case 202: return "Stack overflow";
    case 203: return "Heap overflow (Not enough memory to run)";
    case 204: return "Bad pointer operation";
    case 205: return "Floating point overflow";
    case 206: return "Floating point underflow";
    case 207: return "Bad floating point operation";
    default: return "";
  }
}

// An entry of the error log, line by line; shown on the console and then
// appended whole, CR LF after every line.
class LogEntry {
 public:
  void Add(const Text255& line) {
    if (count_ < MaxLines) lines_[count_++] = line;
  }

  void Show() const {
    for (std::size_t index = 0; index < count_; ++index) ConsoleLine(lines_[index].View());
  }

  void Append() const {
    Text text;
    AppendLogEntry(ErrorLogName, Written(text));
  }
  bool AppendIfPossible() const {
    Text text;
    return AppendLogEntryIfPossible(ErrorLogName, Written(text));
  }

 private:
  static constexpr std::size_t MaxLines = 10;
  // On the stack: an end for want of memory is logged too.
  using Text = std::array<char, MaxLines * 257>;
  std::string_view Written(Text& text) const {
    std::size_t length = 0;
    for (std::size_t index = 0; index < count_; ++index) {
      for (const char character : lines_[index].View()) text[length++] = character;
      text[length++] = '\r';
      text[length++] = '\n';
    }
    return {text.data(), length};
  }

  std::array<Text255, MaxLines> lines_{};
  std::size_t count_ = 0;
};

Text255 DateLine() { return "Date : " + DateText() + " At " + TimeText(); }

// A control character of the caller's name would act on the console and on
// a terminal that shows the log, so it is written as a "?".
Text255 Printable(const Text255& name) {
  Text255 text;
  for (const char character : name.View()) text.Append(static_cast<unsigned char>(character) < ' ' ? '?' : character);
  return text;
}

// A call whose drop file named the caller says whose it was, right after
// the node; the others keep the entry BBS tools know.
void AddNodeAndCaller(LogEntry& entry) {
  entry.Add("Node : " + Session.LineNumber);
  const Text255 caller = CallerName();
  if (!caller.Empty()) entry.Add("User : " + Printable(caller));
}

// The first line is made again for the log, since the date and time are read again.
LogEntry ReasonEntry(ExitReason reason, const Text255& dateLine) {
  LogEntry entry;
  entry.Add(dateLine);
  entry.Add("Program Termination");
  AddNodeAndCaller(entry);
  entry.Add(ExitReasonText(reason));
  return entry;
}

LogEntry FaultEntry(std::int16_t code, FaultAddress address, const Text255& dateLine) {
  LogEntry entry;
  entry.Add(dateLine);
  entry.Add("Run-time error occurred");
  AddNodeAndCaller(entry);
  entry.Add("Exitcode = " + LongToText(code));
  entry.Add(RunErrorText(code));
  entry.Add("Address of error:");
  entry.Add("  Segment: " + HexWord(address.Segment));
  entry.Add("  Offset:  " + HexWord(address.Offset));
  return entry;
}

// The console was told the cause just before the fault; the log keeps it.
LogEntry LoggedFaultEntry(std::int16_t code, FaultAddress address) {
  LogEntry entry = FaultEntry(code, address, DateLine());
  if (!faultCause.Empty()) entry.Add(faultCause);
  return entry;
}

}  // namespace

void ShowExitReason(ExitReason reason) {
  if (reason != ExitReason::Normal) EndWithExitReason(reason);
  ConsoleLine(TextsOf(reason).Short.View());
}

void EndWithExitReason(ExitReason reason) {
  ConsoleLine(TextsOf(reason).Short.View());
  Halt(0);
}

Text255 ExitReasonText(ExitReason reason) { return TextsOf(reason).Long; }

Text255 RunErrorText(std::int16_t code) {
  Text255 text(FaultCategory(code));
  const std::string_view message = FaultMessage(code);
  if (message.empty()) {
    text.Append(LongToText(code));
  } else {
    text.Append(message);
  }
  return text;
}

PString<4> HexWord(std::uint16_t value) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  PString<4> text;
  for (int shift = 12; shift >= 0; shift -= 4) text.Append(digits[(value >> shift) & 0xF]);
  return text;
}

void ArmTerminationReport(DropFileOfCall dropFile) {
  reportedDropFile = std::move(dropFile);
  Session.UserExitHook = WriteTerminationReport;
}

void WriteTerminationReport() {
  SettleConsoleAtEnd(reportedDropFile);
  const std::int16_t code = RunTime.ExitCode;
  if (!RunTime.ErrorAddress) {
    if (code == 0) {
      ShowExitReason(ExitReason::Normal);
      return;
    }
    const auto reason = static_cast<ExitReason>(code);
    ReasonEntry(reason, DateLine()).Show();
    ReasonEntry(reason, DateLine()).Append();
    EndWithExitReason(reason);
  }
  const FaultAddress address = *RunTime.ErrorAddress;
  FaultEntry(code, address, DateLine()).Show();
  LoggedFaultEntry(code, address).Append();
  // The report has told it; the run-time's own message would say it twice.
  RunTime.ErrorAddress.reset();
}

void LogNotice(std::string_view heading, std::initializer_list<std::string_view> lines) {
  LogEntry entry;
  entry.Add(DateLine());
  entry.Add(Text255(heading));
  entry.Add("Node : " + Session.LineNumber);
  for (const std::string_view line : lines) entry.Add(Text255(line));
  entry.AppendIfPossible();
}

void LogWithNextFault(std::string_view cause) { faultCause = Text255(cause); }
