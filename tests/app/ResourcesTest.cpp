// The resources as the Linux window systems read them: the build embeds the
// picture of every picture control, and the program's icon.
#include <gtest/gtest.h>

#include "DialogTemplate.h"
#include "ImageResources.h"
#include "resource.h"

namespace {

bool embedded(unsigned id)
{
    size_t size = 0;
    return FindImageResource(id, &size) != nullptr && size > 0;
}

TEST(Resources, EveryPictureTheDialogsShowIsEmbedded)
{
    for (size_t d = 0; d < kDialogTemplateCount; ++d) {
        const DialogTemplate& dialog = kDialogTemplates[d];
        for (int c = 0; c < dialog.controlCount; ++c) {
            const ControlTemplate& control = dialog.controls[c];
            if (control.kind == ControlKind::Picture) {
                EXPECT_TRUE(embedded(control.image)) << "picture " << control.image << " of dialog " << dialog.id;
            }
        }
    }
    EXPECT_TRUE(embedded(IDR_MAINFRAME)) << "the windows' icon";
}

}  // namespace
