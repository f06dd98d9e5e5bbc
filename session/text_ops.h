#pragma once

// Small text operations of the drop-file reader, used across the door.

#include <cstdint>

#include "platform/pstring.h"

Text255 ProperCase(const Text255& text);
Text255 UpperCase(const Text255& text);
Text255 TrimLeft(const Text255& text);
Text255 TrimRight(const Text255& text);
PString<20> LongToText(std::int64_t number);
