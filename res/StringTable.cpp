// The string table of TAVROUpdate.rc, as data; kept in a file of its own so
// that a program can bring a table of its own instead.
#include "DialogTemplate.h"

#include "resource.h"

namespace {

struct StringResource {
    unsigned id;
    const char* text;
};

const StringResource strings[] = {
    {IDS_ABOUTBOX, "\xB9\xD8\xD3\xDA TAVRO \xD4\xDA\xCF\xDF\xC9\xFD\xBC\xB6(&A)..."},  // 关于 TAVRO 在线升级(&A)...
};

}  // namespace

const char* FindStringResource(unsigned id)
{
    for (const StringResource& entry : strings)
        if (entry.id == id)
            return entry.text;
    return nullptr;
}
