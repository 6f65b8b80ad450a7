#include "Rollout.h"

#include "Decimal.h"

RolloutShare ReadRolloutShare(const std::optional<CString>& value)
{
    if (!value)
        return {};
    const std::optional<uint64_t> percent = ParseDecimal(value->str());
    if (!percent || *percent > static_cast<uint64_t>(kRolloutPlaces))
        return {Refusal::RolloutMalformed, std::nullopt};
    return {Refusal::None, static_cast<int>(*percent)};
}

bool TakesRollout(int place, int percent) { return place < percent; }
