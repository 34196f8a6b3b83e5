/*
 * Holds the staging steps both systems share: the name checks before StageOnSystem, writing a
 * whole buffer, and making files under fresh temporary names. Each temporary name records the
 * host, process number, creation second and a per-process count. OwnerOf reads these back so that
 * RemoveStrayTemporaries can tell which leftovers belong to ended runs, so TemporaryName and
 * OwnerOf must agree on the layout.
 */
#include "runtime/system/Staging.h"

#include "runtime/Exception.h"
#include "runtime/system/Folders.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string_view>

namespace ruvelt::system {

namespace {

// A target already written where it stands: nothing to sync or rename, and the empty FileSystem
// keeps it out of any file-system sync.
class Device final : public StagedTarget {
public:
    std::optional<std::uint64_t> FileSystem() const override { return std::nullopt; }
    void Sync() override {}
    void Publish() override {}
    std::string ChangedFolder() const override { return {}; }
    bool SyncFileSystem() override { return false; }
};

constexpr std::string_view kTemporaryStart = ".ruvelt-", kTemporaryEnd = ".tmp";

// The machine's part of a temporary name: no separator or character a
// file system refuses can come from the system's name.
const std::string& HostPart()
{
    // Computed once, so every temporary name of a process carries the same host part, cut to 64
    // characters.
    static const std::string part = [] {
        std::string host = HostName().substr(0, 64);
        for (char& c : host)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
                c = '_';
        return host;
    }();
    return part;
}

long long SecondsSince1970()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string TemporaryName(const std::string& folderPrefix)
{
    // Atomic, so threads of one process draw different counts even within one second.
    static std::atomic<unsigned> counter{0};
    char fields[80];
    std::snprintf(fields, sizeof fields, "-%lu-%lld-%u", ProcessNumber(), SecondsSince1970(), counter.fetch_add(1));
    return folderPrefix + std::string(kTemporaryStart) + HostPart() + fields + std::string(kTemporaryEnd);
}

// What a temporary name says of the run that made it.
struct TemporaryOwner {
    std::string host;
    unsigned long process = 0;
    long long made = 0; // seconds since 1970
};

std::optional<unsigned long long> Digits(std::string_view text)
{
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects empty text, anything but digits up to the end, and values too large for the type.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The fields are read from the end, since the host's name may hold "-".
std::optional<TemporaryOwner> OwnerOf(std::string_view name)
{
    if (!name.starts_with(kTemporaryStart) || !name.ends_with(kTemporaryEnd))
        return std::nullopt;
    std::string_view rest = name.substr(kTemporaryStart.size(), name.size() - kTemporaryStart.size() - kTemporaryEnd.size());
    std::optional<unsigned long long> numbers[3];
    // Takes count, time and process from the right: ".ruvelt-a-b-12-500-3.tmp" leaves
    // "a-b-12-500-3", giving 3, 500 and 12, with host "a-b" remaining.
    for (int field = 2; field >= 0; --field) {
        const std::size_t dash = rest.rfind('-');
        if (dash == std::string_view::npos || !(numbers[field] = Digits(rest.substr(dash + 1))))
            return std::nullopt;
        rest = rest.substr(0, dash);
    }
    return TemporaryOwner{std::string(rest), static_cast<unsigned long>(*numbers[0]), static_cast<long long>(*numbers[1])};
}

bool LeftByEndedRun(const TemporaryOwner& owner)
{
    // On this machine the process number decides, and this process's own files are kept; for
    // another host's name, or with no host part here, only the age in the name counts.
    if (!HostPart().empty() && owner.host == HostPart())
        return owner.process != ProcessNumber() && !ProcessRuns(owner.process);
    return SecondsSince1970() - owner.made > kForeignTemporaryAge;
}

} // namespace

std::unique_ptr<StagedTarget> Stage(const std::string& fileName, std::span<const std::uint8_t> data,
                                    std::optional<std::timespec> modificationTime)
{
    if (fileName.empty())
        Raise(Failure::CannotCreateFile, {fileName}, "the name is empty");
    // The last component is empty, as in "out/", whose folder part is all 4 characters.
    if (FolderPartLength(fileName) == fileName.size())
        Raise(Failure::CannotCreateFile, {fileName}, "the name ends in a separator, as a folder's does");
    return StageOnSystem(fileName, data, modificationTime);
}

std::unique_ptr<StagedTarget> WrittenDevice()
{
    return std::make_unique<Device>();
}

void WriteAll(NativeHandle file, std::span<const std::uint8_t> data)
{
    while (!data.empty()) {
        const std::ptrdiff_t written = WriteSome(file, data.data(), data.size());
        if (written < 0)
            Raise(Failure::StreamWrite, LastSystemReason());
        // A write that takes nothing would otherwise loop forever.
        if (written == 0)
            Raise(Failure::StreamWrite, std::string(kWroteNothing));
        data = data.subspan(static_cast<std::size_t>(written));
    }
}

std::string FolderPrefix(const std::string& fileName)
{
    return fileName.substr(0, FolderPartLength(fileName));
}

bool WithTemporaryName(const std::string& folderPrefix, std::string& name,
                       const std::function<Attempt(const std::string&)>& attempt)
{
    for (int tries = 0; tries < 100; ++tries) {
        name = TemporaryName(folderPrefix);
        const Attempt outcome = attempt(name);
        if (outcome == Attempt::Made)
            return true;
        // NameTaken tries a fresh name, whose count has moved on; Failed stops at once.
        if (outcome == Attempt::Failed)
            break;
    }
    // Cleared after a hundred taken names or a failure, so no name of an unmade file is left
    // behind.
    name.clear();
    return false;
}

} // namespace ruvelt::system

namespace ruvelt::system {

void RemoveStrayTemporaries(const std::string& folderPrefix)
{
    const FolderListing listing = ListFolder(folderPrefix);
    for (const FolderEntry& entry : listing.entries) {
        if (entry.kind != EntryKind::File)
            continue;
        // Only files whose names parse as temporary names are considered; a failed removal is
        // ignored and the file stays for a later run.
        if (const std::optional<TemporaryOwner> owner = OwnerOf(entry.name); owner && LeftByEndedRun(*owner))
            static_cast<void>(RemoveFile(folderPrefix + entry.name));
    }
}

} // namespace ruvelt::system
