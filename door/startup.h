#pragma once

// The toolkit's start-up, before the program driver's first step, in this
// order: the run-time's signals, the console, the text screen, the caller's
// line, the session's defaults with the exit path and the termination report
// armed, the environment settings (OUTBUFF and RASEM, then KQ_DEBUG), and the
// cleared local screen with the banner. The call's drop file goes to the
// report, its --line setting to the FOSSIL driver.

#include <optional>
#include <string>

#include "door/dropfile.h"

void StartToolkit(const DropFileOfCall& dropFile = {}, std::optional<std::string> line = std::nullopt);

// Standard input, output and error must be open: otherwise the next file the
// program opens would take a closed one's number, and console text would land
// in it. A closed one becomes /dev/null.
void OpenStandardDescriptors();

// OUTBUFF (flow control on COM1 unless it is ON) and RASEM (a directory that
// must be enterable, or the session ends with reason 6).
void ReadEnvironmentSettings();
