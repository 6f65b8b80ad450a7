#include "CString.h"
#include "WindowSystem.h"

BOOL CString::LoadString(UINT id)
{
    const CString text = wsys::LoadString(id);
    if (text.IsEmpty())
        return FALSE;
    *this = text;
    return TRUE;
}
