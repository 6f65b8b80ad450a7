// Any reply splits into an offered version and a list URL that hold no '#'.
// Once the reply has two '#'s, both are pieces of it between '#'s (with one,
// the URL search starts over and finds the leading field, which no run
// uses). The version comparison is a strict order on them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "VersionReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CString reply(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const VersionOffer offer = ParseVersionReply(reply);
    const bool twoFields = reply.Find('#', reply.Find('#') + 1) > 0;
    for (const CString* field : {&offer.version, &offer.listUrl}) {
        if (field->Find('#') != -1 || field->GetLength() > reply.GetLength())
            std::abort();
        if (twoFields && !field->IsEmpty() && reply.str().find("#" + field->str() + "#") == std::string::npos)
            std::abort();
    }
    // An offered version is never due against itself, and never both ways.
    if (IsUpdateDue(offer.version, offer.version))
        std::abort();
    if (IsUpdateDue(offer.version, offer.listUrl) && IsUpdateDue(offer.listUrl, offer.version))
        std::abort();
    return 0;
}
