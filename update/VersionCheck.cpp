#include "VersionCheck.h"

#include "EndStates.h"
#include "Endpoint.h"
#include "HttpTransfer.h"
#include "StatusTexts.h"
#include "VersionRecord.h"

namespace {

CString currentDirectory()
{
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return CString(buffer);
}

CString tempDirectory()
{
    char buffer[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buffer);
    return CString(buffer);
}

}  // namespace

bool CheckForUpdate(UpdateRun& run)
{
    run.installDirectory = currentDirectory();
    run.tempDirectory = tempDirectory();
    run.installedVersion = ReadInstalledVersion();
    run.dialog->m_status.SetWindowText(text::kChecking);

    const CString reply = FetchUrlText(kUpdateEndpointUrl);
    if (reply == "Error" || reply.IsEmpty()) {
        ShowFailedState(run.dialog);
        return false;
    }
    run.offer = ParseVersionReply(reply);
    if (!IsUpdateDue(run.installedVersion, run.offer.version)) {
        ShowNoUpdateNeededState(run.dialog);
        return false;
    }
    return true;
}
