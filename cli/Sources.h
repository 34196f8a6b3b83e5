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
// A folder that cannot be read becomes a source of its own that fails with
// "Cannot open file FOLDER".

#include "cli/CommandLine.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ruvelt::cli {

struct BatchSource {
    std::string name;
    std::string target;  // empty when failure is set
    std::string failure; // the message of a source that cannot be taken
    // This source begins a walked folder's bitmaps: no target of an earlier
    // folder of the same walk lies in this one's target folder.
    bool beginsFolder = false;
    std::uint64_t index = 0; // its place in the whole list, from 0, set by the batch
};

class SourceList {
public:
    // Opens the --files-from list; fails with EFOpenError "Cannot open file
    // LIST" when it cannot be opened.
    explicit SourceList(const Options& options);

    std::optional<BatchSource> Next();

    // Two sources can share a target only when both are files of one walked
    // folder: there is only one SOURCE and no list.
    bool TargetsMeetOnlyInOneFolder() const;

    // Whether a second list would see the same sources: no list, or a list
    // in a regular file.
    static bool CanReadTwice(const Options& options);

private:
    struct Folder {
        std::filesystem::path path;     // as the walk reached it
        std::filesystem::path relative; // below the SOURCE folder
        std::vector<std::string> bitmaps;
        std::vector<std::string> folders;
        std::size_t nextBitmap = 0;
        std::size_t nextFolder = 0;
    };

    std::optional<std::string> NextArgument();
    std::optional<BatchSource> Enter(const std::filesystem::path& path, const std::filesystem::path& relative);
    BatchSource Walked(Folder& folder);

    const Options& options_;
    std::size_t nextOperand_ = 0;
    std::ifstream listFile_;
    std::istringstream listText_; // a list file's text, when it needed converting
    std::istream* list_ = nullptr;
    std::vector<Folder> walk_;
};

// The target of a SOURCE named as a file: DIR/NAME.jpg, NAME the source's
// name without its extension.
std::string BatchTarget(const std::string& outputDir, const std::string& source);

} // namespace ruvelt::cli
