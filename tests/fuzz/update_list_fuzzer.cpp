// Whatever a server sends as the update list, the checks end in a verdict:
// the signature check passes only the lists the test publisher signed, and
// a file checked against the size its first byte names is refused exactly
// when its length differs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FileCheck.h"
#include "ListSignature.h"
#include "SignedLists.h"

namespace {

std::string WithoutLastLineEnding(std::string text)
{
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void CheckSignature(const std::string& bytes)
{
    if (CheckListSignature(bytes, signed_lists::kPublisherKey.c_str()) != Refusal::None)
        return;
    const std::string content = WithoutLastLineEnding(bytes);
    if (content != WithoutLastLineEnding(signed_lists::kSigned2010) &&
        content != WithoutLastLineEnding(signed_lists::kSigned2009))
        std::abort();
}

void CheckFileLength(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    ExpectedFile expected;
    expected.size = data[0];
    FileCheck check(expected);
    const size_t body = size - 1;
    bool going = true;
    for (size_t at = 1; going && at < size; at += 7)
        going = check.Take(reinterpret_cast<const char*>(data) + at, static_cast<DWORD>(std::min<size_t>(7, size - at)));
    const Refusal verdict = check.Finish();
    const Refusal due = body > data[0] ? Refusal::FileTooLong : body < data[0] ? Refusal::FileTooShort : Refusal::None;
    if (verdict != due)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckSignature(std::string(reinterpret_cast<const char*>(data), size));
    CheckFileLength(data, size);
    return 0;
}
