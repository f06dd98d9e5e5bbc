#pragma once

// A file from outside read whole, but only a regular file and only up to a
// bound: a FIFO, a device or a file grown huge never hangs or floods the run.

#include <cstddef>
#include <optional>
#include <string>

// The bytes, or nothing with the reason in error ("larger than 524288 bytes").
std::optional<std::string> ReadBounded(const std::string& path, std::size_t limit, std::string& error);
