// Kept in a file of its own, with the table it reads, so that a program can
// bring a string table of its own instead.
#include "DialogTemplate.h"

const char* FindStringResource(unsigned id)
{
    for (size_t i = 0; i < kStringResourceCount; ++i)
        if (kStringResources[i].id == id)
            return kStringResources[i].text;
    return nullptr;
}
