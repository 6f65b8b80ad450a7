// The application object.
#pragma once

#include "framework.h"

class CTAVROUpdateApp : public CWinApp {
public:
    CTAVROUpdateApp();
    // Shows the main dialog modally; returns FALSE so that the program ends
    // when the dialog does.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CTAVROUpdateApp theApp;
