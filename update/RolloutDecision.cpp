/*
 * Weighs the list's share against this install's place in line, which is looked up only when there
 * is a share to compare. Each path that returns false has already closed the log and shown the
 * run's end, so the caller only has to return; on true both are left open for the download.
 */
#include "RolloutDecision.h"

#include "PlaceInLine.h"
#include "Rollout.h"

bool TakesRelease(UpdateRun& run, const ReleaseList& list)
{
    const RolloutShare share = ReadRolloutShare(list.rollout);
    if (share.refusal != Refusal::None) {
        run.log.Line({"refusal: ", RefusalName(share.refusal)});
        // Reading the rollout text here relies on a refusal arising only from a share the list
        // names.
        run.log.End("refused", {"the list's Rollout ", *list.rollout, " is no share of installs from 0 to 100"});
        run.display->ShowEnd(RunEnd::Refused);
        return false;
    }
    if (!share.percent)
        return true;
    // A place drawn for this run alone would let the install through at
    // some later run whatever the share: none is no place.
    const std::optional<int> place = PlaceInLine(run.installDirectory);
    if (!place) {
        run.log.End("failed", {"the release is offered to ", *share.percent, " % of installs, and no place in line "
                               "could be kept for this install at ", PlaceInLinePath(run.installDirectory)});
        run.display->ShowEnd(RunEnd::Failed);
        return false;
    }
    // With a share of 10, place 9 takes the release and place 10 is held back.
    if (!TakesRollout(*place, *share.percent)) {
        run.log.Line({"held back: rollout ", *share.percent, " %, this install's place ", *place});
        run.log.End("no update needed", {"the release is offered to a share of installs that does not reach this "
                                         "one's place yet"});
        run.display->ShowEnd(RunEnd::NoUpdateNeeded);
        return false;
    }
    run.log.Line({"decision: rollout ", *share.percent, " %, this install's place ", *place, ", taken"});
    return true;
}
