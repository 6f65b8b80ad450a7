#include "ReleaseRefusal.h"

const char* RefusalName(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        return "None";
    case Refusal::KeyUnusable:
        return "KeyUnusable";
    case Refusal::Unsigned:
        return "Unsigned";
    case Refusal::SignatureNotLast:
        return "SignatureNotLast";
    case Refusal::SignatureMalformed:
        return "SignatureMalformed";
    case Refusal::SignatureInvalid:
        return "SignatureInvalid";
    case Refusal::VersionMissing:
        return "VersionMissing";
    case Refusal::VersionNotNewer:
        return "VersionNotNewer";
    case Refusal::VersionNotOffered:
        return "VersionNotOffered";
    case Refusal::ExpiryMalformed:
        return "ExpiryMalformed";
    case Refusal::Expired:
        return "Expired";
    case Refusal::EntryUnchecked:
        return "EntryUnchecked";
    case Refusal::EntryMalformed:
        return "EntryMalformed";
    case Refusal::RolloutMalformed:
        return "RolloutMalformed";
    case Refusal::FileTooLong:
        return "FileTooLong";
    case Refusal::FileTooShort:
        return "FileTooShort";
    case Refusal::FileHashMismatch:
        return "FileHashMismatch";
    }
    return "Unknown";
}
