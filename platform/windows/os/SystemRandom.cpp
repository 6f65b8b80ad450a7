// rand_s, which draws on the system's random numbers (RtlGenRandom), not
// on the C library's seeded sequence.
#define _CRT_RAND_S
#include <stdlib.h>

#include "SystemRandom.h"

bool SystemRandomNumber(uint32_t& number)
{
    unsigned int value = 0;
    if (rand_s(&value) != 0)
        return false;
    number = value;
    return true;
}
