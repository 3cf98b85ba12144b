// The fuzz programs carry their own build of the picture and Ogg Vorbis decoders, made with
// the sanitizers and coverage, so libFuzzer sees inside them and finds their faults; the copy in
// the uninstrumented system library is never reached from the program then. Only built with
// KEYWAY_FUZZ.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_vorbis.h>
