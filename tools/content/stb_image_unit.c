/* stb_image's PNG and BMP readers, compiled once for the content tool's picture conversion. */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#include "stb_image.h"
