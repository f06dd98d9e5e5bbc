#pragma once

// What every fuzz target shares: a working directory of its own, the door's
// ends caught as outcomes instead of ending the process, and a finding told
// the way libFuzzer notices it (an abort, which keeps the input).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// How the door ended through the run-time: a reason (Fault false) or a fault.
struct ProgramEnd {
  std::int16_t ExitCode = 0;
  bool Fault = false;

  bool operator==(const ProgramEnd&) const = default;
};

inline constexpr ProgramEnd EndedWithReason(std::int16_t reason) { return {reason, false}; }
inline constexpr ProgramEnd EndedWithFault(std::int16_t code) { return {code, true}; }

// Once per process, from LLVMFuzzerInitialize: a fresh working directory
// under TMPDIR, the console (standard output) to /dev/null, SIGPIPE ignored
// as the door's run-time does, the local screen and a fixed clock. Since the
// process then runs in that directory, the paths among the arguments are made
// absolute first, and crash inputs go where the fuzzer was started unless
// -artifact_prefix says otherwise.
void PrepareFuzzProcess(int* argc, char*** argv);

// Runs body; an end through Halt comes back as its outcome, after the stack
// has unwound (so files the door opened are closed), instead of ending the
// process. Without an end, none.
std::optional<ProgramEnd> RunUntilEnd(void (*body)());

[[noreturn]] void Finding(std::string_view what);
void Expect(bool holds, std::string_view what);
void ExpectOutcome(const std::optional<ProgramEnd>& outcome, const std::optional<ProgramEnd>& expected);

// The number the next open(2) would get; a run that changes it left a descriptor open.
int NextFreeDescriptor();

// Writes the bytes as the named file of the working directory, replacing it.
void WriteInputFile(std::string_view name, const std::uint8_t* data, std::size_t size);
