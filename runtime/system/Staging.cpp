#include "runtime/system/Staging.h"

#include "runtime/Exception.h"

#include <atomic>
#include <chrono>
#include <cstdio>

namespace ruvelt::system {

namespace {

class Device final : public StagedTarget {
public:
    std::optional<std::uint64_t> FileSystem() const override { return std::nullopt; }
    void Sync() override {}
    void Publish() override {}
    std::string ChangedFolder() const override { return {}; }
    bool SyncFileSystem() override { return false; }
};

std::string TemporaryName(const std::string& folderPrefix)
{
    static std::atomic<unsigned> counter{0};
    const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".ruvelt-%lu-%u-%llx.tmp", ProcessNumber(), counter.fetch_add(1),
                  tick & 0xFFFFFF);
    return folderPrefix + suffix;
}

} // namespace

std::unique_ptr<StagedTarget> Stage(const std::string& fileName, std::span<const std::uint8_t> data,
                                    std::optional<std::timespec> modificationTime)
{
    if (fileName.empty())
        Raise(Failure::CannotCreateFile, {fileName}, "the name is empty");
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
        if (written == 0)
            Raise(Failure::StreamWrite, std::string(WroteNothing));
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
        if (outcome == Attempt::Failed)
            break;
    }
    name.clear();
    return false;
}

} // namespace ruvelt::system
