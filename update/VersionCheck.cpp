#include "VersionCheck.h"

#include "Endpoint.h"
#include "HttpTransfer.h"
#include "InstallRecovery.h"
#include "RunPaths.h"
#include "StatusTexts.h"
#include "VersionRecord.h"

namespace {

CString tempDirectory()
{
    char buffer[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, buffer);
    return CString(buffer);
}

// What the program's start did with an installation an earlier process
// left cut off; a journal set aside may be someone's attempt on the
// install directory, and the log is where anyone would look.
void logStartRecovery(RunLog& log)
{
    switch (StartRecovery()) {
    case Recovery::NothingToDo:
        return;
    case Recovery::Finished:
        return log.Line({"an installation cut off earlier was finished at the program's start"});
    case Recovery::Undone:
        return log.Line({"an installation cut off earlier was undone at the program's start"});
    case Recovery::Unfinished:
        return log.Line({"an installation cut off earlier could not be finished or undone at the program's start; "
                         "its journal stays for the next"});
    case Recovery::SetAside:
        return log.Line({"the journal of an installation cut off earlier in this directory was set aside, untouched, "
                         "as its name with .rejected after it: it names a path that is not the installation's, or "
                         "files that are not as it records"});
    }
}

}  // namespace

bool CheckForUpdate(UpdateRun& run)
{
    run.installDirectory = InstallDirectory();
    run.tempDirectory = tempDirectory();
    run.installedVersion = ReadInstalledVersion();
    run.log.Start(run.tempDirectory);
    run.log.Line({"install directory ", run.installDirectory, ", temporary directory ", run.tempDirectory,
                  ", installed version ", run.installedVersion});
    logStartRecovery(run.log);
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
