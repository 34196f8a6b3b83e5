#include "cli/Sources.h"

#include "cli/System.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <system_error>

namespace ruvelt::cli {

namespace fs = std::filesystem;

namespace {

bool IsBitmapName(const std::string& name)
{
    std::string extension = NameFromPath(PathFromName(name).extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".bmp" || extension == ".dib";
}

// A link to a bitmap counts; a link to a folder does not.
bool IsBitmap(const system::FolderEntry& entry)
{
    return (entry.kind == system::EntryKind::File || entry.kind == system::EntryKind::LinkToFile) &&
           IsBitmapName(entry.name);
}

std::string JpegName(const fs::path& folder, const std::string& fileName)
{
    return NameFromPath(folder / PathFromName(fileName).stem()) + ".jpg";
}

} // namespace

std::string BatchTarget(const std::string& outputDir, const std::string& source)
{
    return JpegName(PathFromName(outputDir), NameFromPath(PathFromName(source).filename()));
}

SourceList::SourceList(const Options& options) : options_(options)
{
    if (options.filesFrom.empty())
        return;
    if (options.filesFrom == StandardStream) {
        list_ = &std::cin;
        return;
    }
    std::error_code ignored;
    const bool folder = fs::is_directory(PathFromName(options.filesFrom), ignored);
    if (!folder)
        listFile_.open(PathFromName(options.filesFrom), std::ios::binary);
    if (!listFile_.is_open())
        Raise(Failure::CannotOpenFile, {options.filesFrom}, ErrnoText(folder ? EISDIR : errno));
    list_ = &listFile_;
    if (std::optional<std::string> text = WindowsTextList(listFile_)) {
        listText_.str(std::move(*text));
        list_ = &listText_;
    }
}

bool SourceList::CanReadTwice(const Options& options)
{
    std::error_code ignored;
    return options.filesFrom.empty() ||
           (options.filesFrom != StandardStream && fs::is_regular_file(PathFromName(options.filesFrom), ignored));
}

bool SourceList::TargetsMeetOnlyInOneFolder() const
{
    return options_.sources.size() == 1 && options_.filesFrom.empty();
}

std::optional<BatchSource> SourceList::Next()
{
    for (;;) {
        if (!walk_.empty()) {
            Folder& folder = walk_.back();
            if (folder.nextFault < folder.faults.size()) {
                Fault& fault = folder.faults[folder.nextFault++];
                std::string failure = FailureMessage(Failure::CannotOpenFile, {fault.name});
                return BatchSource{std::move(fault.name), {}, std::move(failure), false, std::move(fault.reason)};
            }
            if (folder.nextBitmap < folder.bitmaps.size())
                return Walked(folder);
            if (folder.nextFolder < folder.folders.size()) {
                const std::string& name = folder.folders[folder.nextFolder++];
                // Entering adds to the walk, after which folder is gone.
                const fs::path path = folder.path / PathFromName(name), relative = folder.relative / PathFromName(name);
                if (auto failed = Enter(path, relative))
                    return failed;
                continue;
            }
            walk_.pop_back();
            continue;
        }
        std::optional<std::string> argument = NextArgument();
        if (!argument)
            return std::nullopt;
        std::error_code ignored;
        if (options_.recursive && fs::is_directory(PathFromName(*argument), ignored)) {
            if (auto failed = Enter(PathFromName(*argument), {}))
                return failed;
            continue;
        }
        std::string target = BatchTarget(options_.outputDir, *argument);
        return BatchSource{std::move(*argument), std::move(target), {}};
    }
}

std::optional<std::string> SourceList::NextArgument()
{
    if (nextOperand_ < options_.sources.size())
        return options_.sources[nextOperand_++];
    if (!list_)
        return std::nullopt;
    const char end = options_.nullSeparated ? '\0' : '\n';
    std::string line;
    while (std::getline(*list_, line, end)) {
        std::string name = options_.nullSeparated ? std::move(line) : NameFromListLine(std::move(line));
        if (!name.empty())
            return name;
    }
    list_ = nullptr;
    return std::nullopt;
}

std::optional<BatchSource> SourceList::Enter(const fs::path& path, const fs::path& relative)
{
    Folder folder{path, relative, {}, {}, {}};
    system::FolderListing listing = system::ListFolder(NameFromPath(path));
    if (listing.failure) {
        const std::string name = NameFromPath(path);
        return BatchSource{name, {}, FailureMessage(Failure::CannotOpenFile, {name}), false, std::move(*listing.failure)};
    }
    for (system::FolderEntry& entry : listing.entries) {
        if (entry.kind == system::EntryKind::Folder)
            folder.folders.push_back(std::move(entry.name));
        else if (IsBitmap(entry))
            folder.bitmaps.push_back(std::move(entry.name));
    }
    for (system::FolderFault& fault : listing.faults)
        folder.faults.push_back(Fault{NameFromPath(path / PathFromName(fault.name)), std::move(fault.reason)});
    std::sort(folder.faults.begin(), folder.faults.end(),
              [](const Fault& a, const Fault& b) { return a.name < b.name; });
    std::sort(folder.bitmaps.begin(), folder.bitmaps.end());
    std::sort(folder.folders.begin(), folder.folders.end());
    walk_.push_back(std::move(folder));
    return std::nullopt;
}

BatchSource SourceList::Walked(Folder& folder)
{
    const bool first = folder.nextBitmap == 0;
    const std::string& name = folder.bitmaps[folder.nextBitmap++];
    return BatchSource{NameFromPath(folder.path / PathFromName(name)),
                       JpegName(PathFromName(options_.outputDir) / folder.relative, name), {}, first};
}

} // namespace ruvelt::cli
