// Update lists signed once with the test keys (tests/keys), kept as they
// were signed, so that the same bytes are checked on every platform.
#pragma once

#include <string>

namespace signed_lists {

const std::string kPublisherKey = TAVRO_TEST_PUBLISHER_KEY;
const std::string kStrangerKey = TAVRO_TEST_STRANGER_KEY;

// Release 2.0.1.0: a.dll holds "new a\r\n", b.exe "new b\r\n".
const std::string kNewA = "new a\r\n";
const std::string kNewB = "new b\r\n";
const std::string kRelease2010 =
    "[Version]\r\n"
    "MaxF=2\r\n"
    "f1=http://update.example/update/2.0.1.0/files/a.dll\r\n"
    "s1=7\r\n"
    "h1=1256662690f0e3fa53587429fe709da998f517874fb27d8352f2d5808d52bf38\r\n"
    "f2=http://update.example/update/2.0.1.0/files/b.exe\r\n"
    "s2=7\r\n"
    "h2=da4449ec6357e797f81e037dc96dc0cab913065cde1fcf78ebf2642f1ab95ef2\r\n"
    "Ver=2.0.1.0\r\n"
    "Expires=1900000000\r\n";
const std::string kRelease2010Expires = "1900000000";
const std::string kPublisherSignatureOf2010 =
    "E8ViW1hHv1KfkXWjH8p0qQ4/MkRgzxynfosVjWVvRPgoFOksxY+st9c/CrKvLXVtFkWQoLqMVlXrTycsMy6Ljw==";
const std::string kStrangerSignatureOf2010 =
    "UgufMI2eu4AAuV0dbfzQpgRFBE6h2MrbkYTn1jwL+ACqepqSdlW7F0X3h3zstlA9PmHazqYfmKxDfx5kvurHvA==";

// The release before it, never expiring.
const std::string kRelease2009 =
    "[Version]\r\n"
    "MaxF=1\r\n"
    "f1=http://update.example/update/2.0.0.9/files/a.dll\r\n"
    "s1=7\r\n"
    "h1=d7da83c9d50cae484d188f80334ef06850e9684bd64e55a09d79da40374ec7e5\r\n"
    "Ver=2.0.0.9\r\n";
const std::string kPublisherSignatureOf2009 =
    "UEz481rGU2J/xM4p0X/N7N47TOD7VOjIwilQhX05dYNjwogHrtKXCEnmZAHqrcKsQDBgEWsgqrJ5vjDjCkAFMg==";

inline std::string SignatureLine(const std::string& signature) { return "Sig=" + signature + "\r\n"; }

// 2.0.1.0 as the publisher serves it.
const std::string kSigned2010 = kRelease2010 + SignatureLine(kPublisherSignatureOf2010);
const std::string kSigned2009 = kRelease2009 + SignatureLine(kPublisherSignatureOf2009);

}  // namespace signed_lists
