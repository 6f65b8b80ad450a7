// The pictures of the resources that the dialogs show (icon 128, bitmap 139)
// as PNG files, for window systems that do not read Windows resource files.
// The bytes are drawn at build time by tools/make_images.py, like the .ico and
// .bmp files the resource script names.
#pragma once

#include <cstddef>

// The PNG bytes of picture `id` and their count in `*size`; NULL (and
// `*size` 0) when there is no such picture.
const unsigned char* FindImageResource(unsigned id, size_t* size);

// The generated table behind FindImageResource (images_embedded.cpp).
struct EmbeddedImage {
    unsigned id;
    const unsigned char* bytes;
    size_t size;
};
extern const EmbeddedImage kEmbeddedImages[];
extern const size_t kEmbeddedImageCount;
