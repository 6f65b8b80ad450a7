// Any profile file, and any one write into it through the profile
// functions: a write that is refused leaves the file byte for byte as it
// was; one that is accepted reads back exactly as written, and every other
// key reads after it as it read before. Every read agrees with a fresh
// parse of the bytes on disk.
//
// Input: a byte that chooses the write (modulo 3: set a value, delete the
// key, delete the section), then the section, the key and the value, each
// ended by a zero byte, then the file's bytes.
#include "ProfileText.h"
#include "win32_api.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Read back when a key is missing; no write can store it.
const char kMissing[] = "\x01 missing";

const std::string& ProfilePath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string directory = std::string(tmp && *tmp ? tmp : "/tmp") + "/profile-fuzz-XXXXXX";
        if (!::mkdtemp(directory.data()))
            std::abort();
        return directory + "/profile.ini";
    }();
    return path;
}

std::string FileBytes()
{
    std::string bytes;
    const int fd = ::open(ProfilePath().c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t count; fd >= 0 && (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(count));
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

void WriteFileBytes(const std::string& bytes)
{
    const int fd = ::open(ProfilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
}

struct Probe {
    std::string section;
    std::string key;
};

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The names a file seems to hold, found without the engine's own rules:
// each key-like line under the section-like line above it.
std::vector<Probe> ProbesOf(std::string_view bytes)
{
    std::vector<Probe> probes;
    std::string section;
    while (!bytes.empty() && probes.size() < 64) {
        const size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
        const std::string_view line = Trimmed(bytes.substr(0, end));
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        if (!line.empty() && line[0] == '[' && line.find(']') != std::string_view::npos) {
            section = std::string(Trimmed(line.substr(1, line.find(']') - 1)));
        } else if (line.find('=') != std::string_view::npos) {
            probes.push_back({section, std::string(Trimmed(line.substr(0, line.find('='))))});
        }
    }
    for (Probe& probe : probes) {
        probe.section = probe.section.c_str();
        probe.key = probe.key.c_str();
    }
    return probes;
}

// Equal but for ASCII case: never false for names the engine takes as one.
bool MaybeSameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The value as the profile functions read it, with a buffer large enough
// for any value of the file; it must be what a fresh parse finds.
std::string Read(const Probe& probe)
{
    const std::string bytes = FileBytes();
    std::vector<char> buffer(bytes.size() + sizeof kMissing + 1);
    const DWORD count = GetPrivateProfileStringA(probe.section.c_str(), probe.key.c_str(), kMissing, buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), ProfilePath().c_str());
    const std::string value(buffer.data(), count);
    const ProfileText fresh(bytes);
    const std::optional<std::string_view> expected = fresh.Value(probe.section, probe.key);
    if (value != (expected ? std::string(*expected) : std::string(kMissing)))
        std::abort();
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string fields[3];
    for (std::string& field : fields) {
        const size_t end = rest.find('\0');
        if (end == std::string_view::npos)
            return 0;
        field = std::string(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    const Probe written{fields[0], fields[1]};
    const std::string& value = fields[2];
    const std::string before(rest);
    WriteFileBytes(before);

    std::vector<std::pair<Probe, std::string>> reads;
    for (const Probe& probe : ProbesOf(before))
        reads.emplace_back(probe, Read(probe));
    Read(written);

    const BOOL accepted = WritePrivateProfileStringA(written.section.c_str(), mode == 2 ? nullptr : written.key.c_str(),
                                                     mode == 0 ? value.c_str() : nullptr, ProfilePath().c_str());
    if (!accepted) {
        if (FileBytes() != before)
            std::abort();
        return 0;
    }
    if (mode == 0 && Read(written) != value)
        std::abort();
    for (const auto& [probe, read] : reads) {
        const bool touched = MaybeSameName(probe.section, written.section) &&
                             (mode == 2 || MaybeSameName(probe.key, written.key));
        if (!touched && Read(probe) != read)
            std::abort();
    }
    return 0;
}
