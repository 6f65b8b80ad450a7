#include "ImageResources.h"

const unsigned char* FindImageResource(unsigned id, size_t* size)
{
    for (size_t i = 0; i < kEmbeddedImageCount; ++i)
        if (kEmbeddedImages[i].id == id) {
            *size = kEmbeddedImages[i].size;
            return kEmbeddedImages[i].bytes;
        }
    *size = 0;
    return nullptr;
}
