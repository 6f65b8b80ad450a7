// Numbers from the system's random source, which nobody can foresee or
// repeat: Linux's getrandom, Windows' rand_s (RtlGenRandom). Implemented by
// each platform.
#pragma once

#include <cstdint>

// One number drawn from the whole range of 32 bits; false, and `number`
// unchanged, when the source gave none.
bool SystemRandomNumber(uint32_t& number);
