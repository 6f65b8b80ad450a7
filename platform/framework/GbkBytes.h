// Code page 936 (GBK): a byte 0x81-0xFE starts a two-byte character, whose
// second byte may be any of 0x40-0xFE and so may look like ASCII ('A', ']').
#pragma once

inline bool IsGbkLeadByte(unsigned char byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}
