#include "platform/release.h"

#include <array>
#include <cstddef>

namespace {

std::array<ReleaseStep, 8> steps{};
std::size_t stepCount = 0;

}  // namespace

void AtRelease(ReleaseStep step) {
  for (std::size_t index = 0; index < stepCount; ++index) {
    if (steps[index] == step) return;
  }
  if (stepCount < steps.size()) steps[stepCount++] = step;
}

void ReleasePlatform() {
  // A step is taken off before it runs, so a fault inside it cannot run it again.
  while (stepCount > 0) {
    const ReleaseStep step = steps[--stepCount];
    step();
  }
}
