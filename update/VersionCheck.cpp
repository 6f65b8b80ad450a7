#include "VersionCheck.h"

#include "Endpoint.h"
#include "HttpTransfer.h"
#include "StatusTexts.h"

bool CheckForUpdate(UpdateRun& run)
{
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
