#include "PlaceInLine.h"

#include "Crypto.h"
#include "Decimal.h"
#include "DurableFiles.h"
#include "FileDigest.h"
#include "Rollout.h"
#include "SystemRandom.h"
#include "VersionRecord.h"

#include <string>

namespace {

const char kHeading[] = "TAVROUpdate place\n";

std::string textBefore(const CString& directory) { return kHeading + ("directory " + directory.str()) + "\nplace "; }

const char kEnd[] = "\nend\n";

std::string placeText(const CString& directory, int place)
{
    return textBefore(directory) + std::to_string(place) + kEnd;
}

// The place `text` holds for `directory`, as placeText writes it; nullopt
// for anything else.
std::optional<int> placeIn(const std::string& text, const CString& directory)
{
    const std::string before = textBefore(directory);
    const std::string after = kEnd;
    if (text.size() <= before.size() + after.size() || text.compare(0, before.size(), before) != 0 ||
        text.compare(text.size() - after.size(), after.size(), after) != 0)
        return std::nullopt;
    const std::string digits = text.substr(before.size(), text.size() - before.size() - after.size());
    const std::optional<uint64_t> place = ParseDecimal(digits);
    if (!place || *place >= static_cast<uint64_t>(kRolloutPlaces) || digits != std::to_string(*place))
        return std::nullopt;
    return static_cast<int>(*place);
}

// A place drawn evenly from 0 to 99: numbers past the last whole hundred
// of the 32-bit range are drawn again, which would favour the low places.
std::optional<int> drawnPlace()
{
    constexpr uint32_t kWholeHundreds = UINT32_MAX / kRolloutPlaces * kRolloutPlaces;
    for (int draw = 0; draw < 64; ++draw) {
        uint32_t number = 0;
        if (!SystemRandomNumber(number))
            return std::nullopt;
        if (number < kWholeHundreds)
            return static_cast<int>(number % kRolloutPlaces);
    }
    return std::nullopt;
}

// The place the file at `path` holds, read only from a plain file.
std::optional<int> keptPlace(const CString& path, const CString& directory)
{
    std::string text;
    if (durable::KindOf(path) != durable::PathKind::File || !durable::ReadSmallFile(path, text))
        return std::nullopt;
    return placeIn(text, directory);
}

}  // namespace

CString PlaceInLinePath(const CString& installDirectory)
{
    crypto::Sha256 hash;
    hash.Update(installDirectory.GetString(), static_cast<size_t>(installDirectory.GetLength()));
    const std::optional<crypto::Sha256Digest> digest = hash.Finish();
    const std::string name = "TAVROUpdate.place-" + (digest ? Sha256Text(*digest).substr(0, 16) : std::string());
    return BesideVersionRecord(name.c_str());
}

std::optional<int> PlaceInLine(const CString& installDirectory)
{
    const CString path = PlaceInLinePath(installDirectory);
    if (const std::optional<int> place = keptPlace(path, installDirectory))
        return place;
    // Whatever stands there is no place of this directory's: a link is
    // removed itself, never what it leads to.
    const durable::PathKind kind = durable::KindOf(path);
    if (kind == durable::PathKind::Directory ||
        (kind != durable::PathKind::Missing && !durable::RemoveFile(path)))
        return std::nullopt;
    const std::optional<int> drawn = drawnPlace();
    if (!drawn)
        return std::nullopt;
    if (durable::CreateSmallFile(path, placeText(installDirectory, *drawn)))
        return drawn;
    // Another run of the updater for this directory made it first: its
    // place is the one kept.
    return keptPlace(path, installDirectory);
}
