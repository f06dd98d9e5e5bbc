#pragma once

// What the benchmark programs share: medians, memory and processor time,
// their arguments and usage, temp directories, generated user files, and a
// caller that drains the door's line.

#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "history/history_settings.h"
#include "userbase/fixed_record_format.h"

double Median(std::vector<double> values);

// Seconds of a plain sequential read(2) of the whole file in blocks of the
// size given, the baseline a walk of the same file is measured against. A
// file that cannot be opened ends the benchmark.
double PlainRead(const std::string& path, std::size_t blockSize);

// The peak resident memory of this process so far (ru_maxrss).
double PeakMegabytes();

// User and system time together.
double ProcessorSeconds(const rusage& usage);

// A new directory under the temp directory, named from the stem; one that
// cannot be made ends the benchmark.
std::string NewTempDirectory(std::string_view stem);

// The usage on stdout and 0 when --help was asked, else on stderr and 2: what
// main returns for an option it does not take.
int EndWithUsage(const char* usage, std::string_view option);

// A whole number above 0, the rest of the text nothing.
bool ParsePositiveNumber(const char* text, long& value);

// The Telegard layout of that setting name (2089 or tg2, as VALDREK_USERFILE
// names them); none for another name: the other packages' files have
// benchmarks of their own.
const UserFileFormat* TelegardLayoutNamed(const char* name);

// The pass as a run without a history, an exclusion list or a ranked sysop
// makes it, whatever this process's environment says.
void ClearHistorySettings();

// The engine alone (RankUserBase: the walk over the file with every offer
// into the lists, no screen output). The users walked; a file that cannot be
// opened ends the benchmark.
std::int32_t RankUserFileOrExit(const std::string& path, const UserFileFormat& format,
                                const HistorySettings& history = {});

// The generated USER.LST of the benchmarks of the ranking pass (seed 1, 2 %
// long names, 0.1 % extreme values, deleted users as the format marks most
// of them): at the path given, or in a new temp directory when it is empty;
// a file of the right size already there is used as it is. Remove() takes
// away only what was made, unless kept. A file that cannot be made ends the
// benchmark.
class BenchUserFile {
 public:
  BenchUserFile(std::string path, long users, const UserFileFormat& format);
  const std::string& Path() const { return path_; }
  std::uintmax_t Size() const { return size_; }
  void Remove(bool keep) const;

 private:
  std::string path_;
  std::string madeDirectory_;
  std::uintmax_t size_ = 0;
  bool made_ = false;
};

// The door built beside the running benchmark program.
std::string DoorBesideThisProgram();

// A socket pair whose far end a thread reads and counts, the way a caller
// that keeps up with the door would.
class DrainingCaller {
 public:
  DrainingCaller();
  DrainingCaller(const DrainingCaller&) = delete;
  DrainingCaller& operator=(const DrainingCaller&) = delete;
  ~DrainingCaller();

  int DoorEnd() const { return doorEnd_; }
  long Received() const { return received_; }
  // Closes the door's sending side and waits until the caller read it all.
  void Finish();

 private:
  int doorEnd_ = -1;
  int callerEnd_ = -1;
  std::atomic<long> received_{0};
  std::thread reader_;
};
