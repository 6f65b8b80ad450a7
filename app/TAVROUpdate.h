// The application object.
#pragma once

#include <memory>

#include "framework.h"

class CTAVROUpdateDlg;

class CTAVROUpdateApp : public CWinApp {
public:
    CTAVROUpdateApp();
    ~CTAVROUpdateApp() override;
    // Shows the main dialog modally; returns FALSE so that the program ends
    // when the dialog does.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()

private:
    // The main dialog lives as long as the application: a worker that
    // outlives the dialog's windows still holds it, and its calls must find
    // an object whose windows are gone (they then do nothing), not freed
    // memory.
    std::unique_ptr<CTAVROUpdateDlg> dialog_;
};

extern CTAVROUpdateApp theApp;
