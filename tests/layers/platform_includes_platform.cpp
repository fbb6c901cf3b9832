// A platform file that includes only the platform: it builds with the platform's include tree.
#include "platform/surface.h"
