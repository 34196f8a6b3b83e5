#pragma once

// The sources of a batch, one after the other, and the target of each:
// the SOURCE arguments, then the names of the --files-from list; with
// --recursive a folder among them stands for the bitmaps in it and in the
// folders below it. With --base a SOURCE keeps its folders below the base
// in its target (cli/BaseFolder.h).
//
// A folder is walked in a fixed order, so that every run over the same tree
// sees the same sequence (the shards count on it): first its bitmaps by
// name, then its folders by name, each walked the same way. Names sort by
// their bytes. A bitmap is a regular file, or a link to one, whose extension
// is bmp or dib in any case; links to folders are not followed, so the walk
// cannot loop. Only the folders on the path being walked are held in
// memory, never the whole tree.
//
// Nothing is left out without a line: a folder that cannot be read becomes
// a source of its own that fails with "Cannot open file FOLDER" and the
// system's reason (the entries it did list before it failed are still
// taken), and so does an entry whose kind cannot be told and a link with a
// bitmap's name that loops, in its place among the folder's bitmaps. A link
// to nothing is no bitmap.

#include "cli/CommandLine.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace ruvelt::cli {

struct BatchSource {
    std::string name;
    std::string target;  // empty when failure is set
    std::string failure; // the message of a source that cannot be taken
    // This source begins a walked folder's bitmaps: no target of an earlier
    // folder of the same walk lies in this one's target folder.
    bool beginsFolder = false;
    // Why it cannot be taken, the system's words; empty when not told.
    std::string reason = {};
    std::uint64_t index = 0; // its place in the whole list, from 0, set by the batch
    // The failure is the system's (a folder that could not be read), not a
    // rule of the run's.
    bool runFault = false;
};

class SourceList {
public:
    // Opens the --files-from list; fails with EFOpenError "Cannot open file
    // LIST" when it cannot be opened.
    explicit SourceList(const Options& options);

    std::optional<BatchSource> Next();
    // The next SOURCE argument or list entry, folders not walked.
    std::optional<std::string> NextNamed();

    // Two sources can share a target only when both are files of one walked
    // folder: there is only one SOURCE and no list.
    bool TargetsMeetOnlyInOneFolder() const;

    // Whether a second list would see the same sources: no list, or a list
    // in a regular file.
    static bool CanReadTwice(const Options& options);

private:
    struct Entry {
        std::string name;
        std::string fault; // the reason an entry fails as a source; empty for a bitmap
        friend bool operator<(const Entry& a, const Entry& b) { return a.name < b.name; }
    };
    struct Folder {
        std::filesystem::path path;     // as the walk reached it
        std::filesystem::path relative; // below the SOURCE folder
        std::vector<Entry> bitmaps;
        std::vector<std::string> folders;
        std::size_t nextBitmap = 0;
        std::size_t nextFolder = 0;
    };

    std::optional<BatchSource> Enter(const std::filesystem::path& path, const std::filesystem::path& relative);
    BatchSource Walked(Folder& folder);

    const Options& options_;
    std::size_t nextOperand_ = 0;
    std::ifstream listFile_;
    std::istringstream listText_; // a list file's text, when it needed converting
    std::istream* list_ = nullptr;
    std::vector<Folder> walk_;
};

// The sources of a run that one of its targets could be. Targets end in
// ".jpg" and walked bitmaps in ".bmp" or ".dib", so only a SOURCE argument
// or a list entry named *.jpg (any case) can be a target: these are held,
// by the name the system resolves them to, and a target is compared only
// when its file name is one of theirs.
class OwnSources {
public:
    // The SOURCE arguments, and a list that can be read twice, at once;
    // entries of another list (standard input) as Add sees them.
    explicit OwnSources(const Options& options);

    void Add(const std::string& source);
    bool Holds(const std::string& target) const;

private:
    std::unordered_set<std::string> fileNames_; // lower case
    std::unordered_set<std::string> paths_;
};

// The target of a SOURCE named as a file: DIR/NAME.jpg, NAME the source's
// name without its extension.
std::string BatchTarget(const std::string& outputDir, const std::string& source);

} // namespace ruvelt::cli
