// The endpoint's version reply: fields that each end with '#'. The second
// field is the offered version, the third the update list's URL; a field
// whose closing '#' is missing is empty. Nothing is trimmed or decoded.
#pragma once

#include "framework.h"

struct VersionOffer {
    CString version;
    CString listUrl;
};

VersionOffer ParseVersionReply(const CString& reply);

// Versions compare as text in the ANSI code page, never as numbers: an
// update is due only when the installed text sorts before the offered one.
bool IsUpdateDue(const CString& installed, const CString& offered);
