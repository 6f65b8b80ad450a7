// _mbscmp for code page 936.
#include "GbkBytes.h"
#include "win32_api.h"

namespace {

// The next character and where the one after it starts: a lead byte takes
// the byte after it along, unless that byte ends the string.
unsigned NextCharacter(const unsigned char*& text)
{
    const unsigned first = *text++;
    if (IsGbkLeadByte(static_cast<unsigned char>(first)) && *text != 0)
        return first << 8 | *text++;
    return first;
}

}  // namespace

// Characters compare by their code values, so that a one-byte character
// sorts before every two-byte one; "\xFF" is less than "\x81\x40" here,
// though its first byte is greater.
int _mbscmp(const unsigned char* a, const unsigned char* b)
{
    for (;;) {
        const unsigned ca = NextCharacter(a);
        const unsigned cb = NextCharacter(b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}
