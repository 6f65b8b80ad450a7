#include "DialogTemplate.h"

const DialogTemplate* FindDialogTemplate(unsigned id)
{
    for (size_t i = 0; i < kDialogTemplateCount; ++i)
        if (kDialogTemplates[i].id == id)
            return &kDialogTemplates[i];
    return nullptr;
}

bool HasIconResource(unsigned id)
{
    for (size_t i = 0; i < kIconResourceCount; ++i)
        if (kIconResources[i] == id)
            return true;
    return false;
}
