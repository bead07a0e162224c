#include "graphics/text/default_font.h"

// The device clears it when the font goes; a frame clears its own fonts at its close. held: device-detach
Font* DefaultFont = nullptr;
