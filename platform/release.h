#pragma once

// What the platform must put back before the process ends: the line's
// buffered output, the sysop's terminal. Each part registers its own step when
// it takes the resource; the steps run newest first and each at most once.

using ReleaseStep = void (*)();

void AtRelease(ReleaseStep step);
void ReleasePlatform();
