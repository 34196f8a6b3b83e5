#include "cli/Sources.h"

#include "cli/BaseFolder.h"
#include "cli/System.h"
#include "runtime/Exception.h"

#include <algorithm>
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
bool IsBitmap(const fs::directory_entry& entry, const fs::file_status& own, const std::string& name)
{
    if (!IsBitmapName(name))
        return false;
    if (fs::is_regular_file(own))
        return true;
    std::error_code ignored;
    return fs::is_symlink(own) && fs::is_regular_file(entry.status(ignored));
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
    if (!fs::is_directory(PathFromName(options.filesFrom), ignored))
        listFile_.open(PathFromName(options.filesFrom), std::ios::binary);
    if (!listFile_.is_open())
        throw EFOpenError(messages::CannotOpenFile(options.filesFrom));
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
        std::optional<fs::path> belowBase;
        if (!options_.base.empty() && !(belowBase = FoldersBelowBase(options_.base, *argument)))
            return BatchSource{*argument, {}, NotBelowBase(options_.base)};
        if (options_.recursive && fs::is_directory(PathFromName(*argument), ignored)) {
            const fs::path relative = belowBase ? *belowBase / PathFromName(*argument).filename() : fs::path();
            if (auto failed = Enter(PathFromName(*argument), relative))
                return failed;
            continue;
        }
        std::string target = belowBase ? JpegName(PathFromName(options_.outputDir) / *belowBase,
                                                  NameFromPath(PathFromName(*argument).filename()))
                                       : BatchTarget(options_.outputDir, *argument);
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
    Folder folder{path, relative, {}, {}};
    std::error_code error;
    for (fs::directory_iterator entries(path, error), end; !error && entries != end; entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        std::string name = NameFromPath(entry.path().filename());
        std::error_code ignored;
        const fs::file_status own = entry.symlink_status(ignored);
        if (fs::is_directory(own))
            folder.folders.push_back(std::move(name));
        else if (IsBitmap(entry, own, name))
            folder.bitmaps.push_back(std::move(name));
    }
    if (error)
        return BatchSource{NameFromPath(path), {}, messages::CannotOpenFile(NameFromPath(path))};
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
