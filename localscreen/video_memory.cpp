/*
 * Defines the one shared screen, each cell starting as a blank.
 */
#include "localscreen/video_memory.h"

TextScreen ColourTextScreen;
