/*
 * Tells whether a name lies below the --base folder by comparing both as absolute, lexically
 * normalized paths, and gives the folders between them.
 */
#include "cli/BaseFolder.h"

#include "cli/System.h"

#include <system_error>

namespace ruvelt::cli {

namespace fs = std::filesystem;

namespace {

fs::path Absolute(const std::string& name)
{
    std::error_code ignored;
    const fs::path path = fs::absolute(PathFromName(name), ignored);
    return path.lexically_normal();
}

} // namespace

std::optional<fs::path> FoldersBelowBase(const std::string& base, const std::string& name)
{
    const fs::path below = Absolute(name).lexically_relative(Absolute(base));
    // Base /a with name /a/b/x.bmp gives b/x.bmp, so folders b; an empty, "." or ".." start means
    // base itself or outside.
    if (below.empty() || below == "." || *below.begin() == "..")
        return std::nullopt;
    return below.parent_path();
}

std::string NotBelowBase(const std::string& base)
{
    return "Not below the --base folder " + base;
}

} // namespace ruvelt::cli
