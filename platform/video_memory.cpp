/*
 * Holds the storage for one text screen with static lifetime.
 */
#include "platform/video_memory.h"

TextScreen ColourTextScreen;
