#pragma once

// The DOS and run-time numbers that a failed operation becomes.

#include <cstdint>

enum class FileAction { Open, Read, Write, Close, Directory };

namespace DosError {
constexpr std::int16_t FileNotFound = 2;
constexpr std::int16_t PathNotFound = 3;
constexpr std::int16_t TooManyOpenFiles = 4;
constexpr std::int16_t AccessDenied = 5;
constexpr std::int16_t BadHandle = 6;
constexpr std::int16_t ReadPastEnd = 100;
constexpr std::int16_t WriteError = 101;
constexpr std::int16_t BadNumber = 106;
constexpr std::int16_t DivisionByZero = 200;
constexpr std::int16_t StackOverflow = 202;
constexpr std::int16_t HeapOverflow = 203;
constexpr std::int16_t FloatOverflow = 205;
constexpr std::int16_t FloatUnderflow = 206;
constexpr std::int16_t FloatInvalid = 207;
constexpr std::int16_t ArithmeticOverflow = 215;
constexpr std::int16_t ProtectionFault = 216;
constexpr std::int16_t Break = 255;
}  // namespace DosError

// errno of a failed call, as the DOS number the same failure had there.
std::int16_t DosCodeFromErrno(int error, FileAction action);
