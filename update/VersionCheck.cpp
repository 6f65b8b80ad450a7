#include "VersionCheck.h"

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
    run.log.Start(run.tempDirectory);
    run.log.Line({"install directory ", run.installDirectory, ", temporary directory ", run.tempDirectory,
                  ", installed version ", run.installedVersion});
    run.display->SetStatus(text::kChecking);

    TransferReport transfer;
    const CString reply = FetchUrlText(kUpdateEndpointUrl, &transfer);
    run.log.Request(kUpdateEndpointUrl, transfer);
    if (transfer.end == TransferReport::End::Complete)
        run.log.Line({"reply ", reply});
    if (reply == "Error" || reply.IsEmpty()) {
        run.log.End("failed", {"no version reply"});
        run.display->ShowEnd(RunEnd::Failed);
        return false;
    }
    run.offer = ParseVersionReply(reply);
    if (!IsUpdateDue(run.installedVersion, run.offer.version)) {
        run.log.End("no update needed", {"the offered version ", run.offer.version, " is not greater than ",
                     run.installedVersion});
        run.display->ShowEnd(RunEnd::NoUpdateNeeded);
        return false;
    }
    run.log.Line({"decision: update to ", run.offer.version, ", greater than ", run.installedVersion,
                  ", with the update list ", run.offer.listUrl});
    return true;
}
