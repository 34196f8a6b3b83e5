/*
 * Produces the batch's sources one at a time. Next first drains the folder walk held on walk_,
 * deepest folder last. When the walk is empty, it takes the next SOURCE argument or list entry
 * from NextNamed, and either enters that entry as a folder under --recursive or gives it a target,
 * beside its --base folders or in the output folder. Enter lists and sorts one folder, and Walked
 * hands out its bitmaps in that order. OwnSources separately keeps the *.jpg sources so that a
 * target can be matched against them by resolved name.
 */
#include "cli/Sources.h"

#include "cli/BaseFolder.h"
#include "cli/System.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <system_error>

namespace ruvelt::cli {

namespace fs = std::filesystem;

namespace {

std::string LowerCase(std::string text)
{
    // Folds only ASCII A to Z and leaves every other byte as it is, so ".BMP" and ".Bmp" match
    // whatever the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string Extension(const std::string& name)
{
    // extension() keeps the leading dot and is empty when there is none, so a name without an
    // extension matches no bitmap extension.
    return LowerCase(NameFromPath(PathFromName(name).extension()));
}

bool IsBitmapName(const std::string& name)
{
    const std::string extension = Extension(name);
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
    // stem drops only the last extension: "a.b.bmp" becomes "a.b.jpg" in folder.
    return NameFromPath(folder / PathFromName(fileName).stem()) + ".jpg";
}

} // namespace

std::string BatchTarget(const std::string& outputDir, const std::string& source)
{
    // Only the source's file name is kept: "in/x/a.bmp" with the output folder "out" gives
    // "out/a.jpg".
    return JpegName(PathFromName(outputDir), NameFromPath(PathFromName(source).filename()));
}

SourceList::SourceList(const Options& options) : options_(options)
{
    if (options.filesFrom.empty())
        return;
    if (options.filesFrom == kStandardStream) {
        list_ = &std::cin;
        return;
    }
    std::error_code ignored;
    // A folder named as the list is never opened, and the error then reports EISDIR in place of
    // errno.
    const bool folder = fs::is_directory(PathFromName(options.filesFrom), ignored);
    if (!folder)
        listFile_.open(PathFromName(options.filesFrom), std::ios::binary);
    if (!listFile_.is_open())
        Raise(Failure::CannotOpenFile, {options.filesFrom}, ErrnoText(folder ? EISDIR : errno));
    list_ = &listFile_;
    // When converted text comes back, entries are read from that copy in memory instead of from
    // the file.
    if (std::optional<std::string> text = WindowsTextList(listFile_)) {
        listText_.str(std::move(*text));
        list_ = &listText_;
    }
}

bool SourceList::CanReadTwice(const Options& options)
{
    std::error_code ignored;
    // Standard input can be consumed only once, so only a list in a regular file can be read
    // again.
    return options.filesFrom.empty() ||
           (options.filesFrom != kStandardStream && fs::is_regular_file(PathFromName(options.filesFrom), ignored));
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
            // The folder's bitmaps and subfolders are all handed out, so the walk resumes in its
            // parent.
            walk_.pop_back();
            continue;
        }
        std::optional<std::string> argument = NextNamed();
        if (!argument)
            return std::nullopt;
        std::error_code ignored;
        std::optional<fs::path> belowBase;
        // Under --base, an argument outside the base fails as a source of its own with an empty
        // target, and is not walked.
        if (!options_.base.empty() && !(belowBase = FoldersBelowBase(options_.base, *argument)))
            return BatchSource{*argument, {}, NotBelowBase(options_.base)};
        if (options_.recursive && fs::is_directory(PathFromName(*argument), ignored)) {
            // Without --base, relative stays empty: the bitmaps at the top of a SOURCE folder land
            // directly in the output folder, and those in its subfolders land under the
            // subfolders' names.
            const fs::path relative = belowBase ? *belowBase / PathFromName(*argument).filename() : fs::path();
            if (auto failed = Enter(PathFromName(*argument), relative))
                return failed;
            continue;
        }
        // A file, or a folder without --recursive, becomes a source as named; whether it can be
        // converted is decided later.
        std::string target = belowBase ? JpegName(PathFromName(options_.outputDir) / *belowBase,
                                                  NameFromPath(PathFromName(*argument).filename()))
                                       : BatchTarget(options_.outputDir, *argument);
        return BatchSource{std::move(*argument), std::move(target), {}};
    }
}

std::optional<std::string> SourceList::NextNamed()
{
    if (nextOperand_ < options_.sources.size())
        return options_.sources[nextOperand_++];
    if (!list_)
        return std::nullopt;
    const char end = options_.nullSeparated ? '\0' : '\n';
    std::string line;
    while (std::getline(*list_, line, end)) {
        // NUL-separated entries are taken byte for byte, while newline-separated lines pass
        // through NameFromListLine. In both cases, empty entries are skipped.
        std::string name = options_.nullSeparated ? std::move(line) : NameFromListLine(std::move(line));
        if (!name.empty())
            return name;
    }
    // Cleared so that later calls return at once without reading the exhausted stream again.
    list_ = nullptr;
    return std::nullopt;
}

// A folder that fails part way is still walked for what it listed, after
// its own failure.
std::optional<BatchSource> SourceList::Enter(const fs::path& path, const fs::path& relative)
{
    Folder folder{path, relative, {}, {}};
    system::FolderListing listing = system::ListFolder(NameFromPath(path));
    for (system::FolderEntry& entry : listing.entries) {
        if (entry.kind == system::EntryKind::Folder)
            folder.folders.push_back(std::move(entry.name));
        else if (IsBitmap(entry))
            folder.bitmaps.push_back({std::move(entry.name), {}});
    }
    // An entry the listing could not take fails in its place among the
    // bitmaps, whatever its name: the listing could not tell what it is.
    for (system::FolderFault& fault : listing.faults)
        folder.bitmaps.push_back({std::move(fault.name), std::move(fault.reason)});
    std::optional<BatchSource> failed;
    if (listing.failure) {
        const std::string name = NameFromPath(path);
        failed = BatchSource{name, {}, FailureMessage(Failure::CannotOpenFile, {name}), false,
                             std::move(*listing.failure), 0, true};
        // With nothing listed, no empty Folder is pushed and only the failure is returned.
        if (listing.entries.empty() && listing.faults.empty())
            return failed;
    }
    // Faults sort among the real bitmaps by name, and std::string compares char as unsigned, so
    // the order is by bytes.
    std::sort(folder.bitmaps.begin(), folder.bitmaps.end());
    std::sort(folder.folders.begin(), folder.folders.end());
    walk_.push_back(std::move(folder));
    return failed;
}

BatchSource SourceList::Walked(Folder& folder)
{
    // Only the first bitmap handed out from a folder sets beginsFolder.
    const bool first = folder.nextBitmap == 0;
    const Entry& entry = folder.bitmaps[folder.nextBitmap++];
    std::string name = NameFromPath(folder.path / PathFromName(entry.name));
    if (!entry.fault.empty()) {
        std::string failure = FailureMessage(Failure::CannotOpenFile, {name});
        return BatchSource{std::move(name), {}, std::move(failure), first, entry.fault, 0, true};
    }
    // The target keeps the folder's path below the SOURCE folder: "sub/b.bmp" under the output
    // folder "out" gives "out/sub/b.jpg".
    return BatchSource{std::move(name), JpegName(PathFromName(options_.outputDir) / folder.relative, entry.name), {},
                       first};
}

namespace {

// The name the system resolves a file to, so that two spellings of one
// file compare equal; the name itself when that cannot be had.
std::string Resolved(const std::string& name)
{
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists, so a target not yet written
    // still compares with a source of the same name.
    const fs::path resolved = fs::weakly_canonical(PathFromName(name), error);
    return error ? name : NameFromPath(resolved);
}

std::string LowerFileName(const std::string& name)
{
    return LowerCase(NameFromPath(PathFromName(name).filename()));
}

} // namespace

OwnSources::OwnSources(const Options& options)
{
    for (const std::string& source : options.sources)
        Add(source);
    if (options.filesFrom.empty() || !SourceList::CanReadTwice(options))
        return;
    // A second SourceList over a copy with no SOURCE arguments reads the list through its own
    // stream, leaving the batch's list unread.
    Options namesOnly = options;
    namesOnly.sources.clear();
    SourceList list(namesOnly);
    while (std::optional<std::string> name = list.NextNamed())
        Add(*name);
}

// Every source passes here, so the common case is a look at its last four
// bytes.
void OwnSources::Add(const std::string& source)
{
    if (source.size() < 4 || LowerCase(source.substr(source.size() - 4)) != ".jpg")
        return;
    fileNames_.insert(LowerFileName(source));
    paths_.insert(Resolved(source));
}

bool OwnSources::Holds(const std::string& target) const
{
    // The set of lower-case file names is checked first and costs no filesystem call. Resolved is
    // reached only for a target whose file name, such as "photo.jpg" against a source
    // "In/PHOTO.JPG", matches one of the sources.
    if (fileNames_.empty() || !fileNames_.contains(LowerFileName(target)))
        return false;
    return paths_.contains(Resolved(target));
}

} // namespace ruvelt::cli
