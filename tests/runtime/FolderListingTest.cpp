// The platform layer's folder listing and wildcards: every entry with its
// kind, and what cannot be taken named with the system's reason.

#include "runtime/system/Folders.h"
#include "runtime/system/Names.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#ifdef _WIN32
#include "runtime/system/windows/SystemNames.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace ruvelt;
using namespace ruvelt::test;
namespace fs = std::filesystem;

namespace {

// A map makes the comparison independent of the order the listing returns. A repeated name would
// keep only its last kind.
std::map<std::string, system::EntryKind> KindsIn(const system::FolderListing& listing)
{
    std::map<std::string, system::EntryKind> kinds;
    for (const system::FolderEntry& entry : listing.entries)
        kinds[entry.name] = entry.kind;
    return kinds;
}

} // namespace

// The expected map holds neither "." nor "..", so the listing must leave both out.
TEST(ListFolder, GivesEveryEntryWithItsOwnKindAndNoDots)
{
    TempDir dir;
    dir.Write("photo.bmp", Bytes{1});
    fs::create_directory(dir.Path() / "scans");
    using Kind = system::EntryKind;
    std::map<std::string, Kind> expected = {{"photo.bmp", Kind::File}, {"scans", Kind::Folder}};
#ifndef _WIN32
    // A link is classed by what it points to. A link to a file is LinkToFile and a link to a
    // folder is LinkToFolder. A dangling link and a FIFO both fall under Other.
    fs::create_symlink("photo.bmp", dir.Path() / "link.bmp");
    fs::create_symlink("scans", dir.Path() / "folder link");
    fs::create_symlink("gone.bmp", dir.Path() / "dangling.bmp");
    ASSERT_EQ(::mkfifo(dir.File("pipe.bmp").c_str(), 0600), 0);
    expected.insert({{"link.bmp", Kind::LinkToFile},
                     {"folder link", Kind::LinkToFolder},
                     {"dangling.bmp", Kind::Other},
                     {"pipe.bmp", Kind::Other}});
#endif
    const system::FolderListing listing = system::ListFolder(dir.Path().string());
    // The streamed failure text is evaluated only when the check fails, that is, only when failure
    // holds a value to dereference.
    EXPECT_FALSE(listing.failure) << *listing.failure;
    EXPECT_TRUE(listing.faults.empty());
    EXPECT_EQ(KindsIn(listing), expected);
}

TEST(ListFolder, AFolderThatCannotBeOpenedIsAFailureWithTheSystemsReason)
{
    TempDir dir;
    // A folder that does not exist yields no entries and a failure holding the system's reason.
    const system::FolderListing listing = system::ListFolder(dir.File("missing"));
    ASSERT_TRUE(listing.failure);
#ifdef _WIN32
    // The system's own words, in the language it is set to, as one phrase.
    EXPECT_FALSE(listing.failure->empty());
    // The system's text must come trimmed to one phrase, with no trailing period or line break.
    EXPECT_EQ(listing.failure->find_first_of(".\r\n"), std::string::npos) << *listing.failure;
#else
    EXPECT_EQ(*listing.failure, "No such file or directory");
#endif
    EXPECT_TRUE(listing.entries.empty());
}

#ifndef _WIN32
TEST(ListFolder, ALinkThatLoopsIsAFaultWithTheSystemsReasonBesideTheOtherEntries)
{
    TempDir dir;
    dir.Write("photo.bmp", Bytes{1});
    // A link to itself and a two-link cycle both fail to resolve. They become faults with the
    // system's reason, while the listing as a whole succeeds and still gives photo.bmp.
    fs::create_symlink("self.bmp", dir.Path() / "self.bmp");
    fs::create_symlink("b", dir.Path() / "a");
    fs::create_symlink("a", dir.Path() / "b");
    const system::FolderListing listing = system::ListFolder(dir.Path().string());
    EXPECT_FALSE(listing.failure);
    EXPECT_EQ(KindsIn(listing), (std::map<std::string, system::EntryKind>{{"photo.bmp", system::EntryKind::File}}));
    std::vector<std::string> faults;
    for (const system::FolderFault& fault : listing.faults) {
        EXPECT_EQ(fault.reason, "Too many levels of symbolic links") << fault.name;
        faults.push_back(fault.name);
    }
    // The faults are sorted because the listing's order is not fixed.
    std::sort(faults.begin(), faults.end());
    EXPECT_EQ(faults, (std::vector<std::string>{"a", "b", "self.bmp"}));
}

TEST(ListFolder, AFolderTheUserMayNotReadIsAFailureWithTheSystemsReason)
{
    TempDir dir;
    const fs::path locked = dir.Path() / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_all);
    const auto refused = [&] {
        const system::FolderListing around = system::ListFolder(dir.Path().string());
        const system::FolderListing listing = system::ListFolder(locked.string());
        // The parent listing must still succeed and show just the locked folder, so the refusal is
        // the locked folder's own.
        return !around.failure && around.entries.size() == 1 && listing.failure &&
               *listing.failure == "Permission denied";
    };
    // An ordinary user loses every permission on the folder. The owner's permissions are then
    // restored so that TempDir can remove it.
    if (::geteuid() != 0) {
        fs::permissions(locked, fs::perms::none);
        EXPECT_TRUE(refused());
        fs::permissions(locked, fs::perms::owner_all);
        return;
    }
    // Root reads every folder: the listing is tried as nobody.
    fs::permissions(dir.Path(), fs::perms::all);
    EXPECT_TRUE(HoldsAsNobody(refused));
}
#endif

// '*' matches any run of characters, the empty one included, and '?' matches exactly one. The
// whole name must match. Working in UTF-32 makes '?' count code points, not code units.
TEST(SourceNames, MatchesWildcardsAsWindowsUsersKnowThem)
{
    const struct {
        std::u32string_view pattern, name;
        bool matches;
    } cases[] = {
        {U"*.BMP", U"PHOTO.BMP", true},
        {U"*.BMP", U"PHOTO.BMPX", false},
        {U"*.*", U"README", true},
        {U"PAGE ??.BMP", U"PAGE 01.BMP", true},
        {U"PAGE ??.BMP", U"PAGE 1.BMP", false},
        {U"?", U"\U0001F600", true}, // one character outside 16 bits
        {U"A*B*C", U"AXXBYYC", true},
        {U"A*B*C", U"AXXBYY", false},
        {U"**", U"", true},
        {U"", U"X", false},
    };
    for (const auto& c : cases) {
        // The case's index is found by pointer difference from the array's start.
        EXPECT_EQ(system::MatchesWildcards(c.pattern, c.name), c.matches) << "case " << (&c - cases);
    }
}

#ifdef _WIN32
// What a name becomes at the system's calls: as written while it fits the
// classic limit, else absolute in the long form that every call takes.
TEST(SystemName, GivesNamesPastTheClassicLimitInTheirLongForm)
{
    // "C:\" plus 250 characters plus "/photo.bmp" comes to 263 characters, past the classic limit.
    const std::string folder(250, 'f');
    const std::wstring wideFolder(folder.begin(), folder.end());
    // Short, relative and device names stay as written. Long ones gain the "\\?\" prefix, with
    // forward slashes turned into backslashes and "." and ".." resolved. A UNC name becomes
    // "\\?\UNC\", and a name already in long form passes unchanged.
    const struct {
        std::string name;
        std::wstring expected;
    } cases[] = {
        {"C:\\short\\photo.bmp", L"C:\\short\\photo.bmp"},
        {"NUL", L"NUL"},
        {"relative/photo.bmp", L"relative/photo.bmp"},
        {"C:\\" + folder + "/photo.bmp", L"\\\\?\\C:\\" + wideFolder + L"\\photo.bmp"},
        {"C:\\" + folder + "\\.\\x\\..\\photo.bmp", L"\\\\?\\C:\\" + wideFolder + L"\\photo.bmp"},
        {"\\\\server\\share\\" + folder, L"\\\\?\\UNC\\server\\share\\" + wideFolder},
        {"\\\\?\\C:\\" + folder, L"\\\\?\\C:\\" + wideFolder},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(system::SystemName(c.name), c.expected) << c.name;
    }
    // WithoutLongPrefix undoes the long form, giving back both the UNC and the drive form.
    EXPECT_EQ(system::WithoutLongPrefix(L"\\\\?\\UNC\\server\\share\\x"), L"\\\\server\\share\\x");
    EXPECT_EQ(system::WithoutLongPrefix(L"\\\\?\\C:\\x"), L"C:\\x");
    EXPECT_EQ(system::NameFromPath(system::PathFromName("C:\\" + folder + "\\photo.bmp")),
              "C:\\" + folder + "\\photo.bmp");

    // A long relative name is made absolute before it is prefixed. value() throws if SystemName
    // gives no name.
    const std::wstring relative = system::SystemName(folder + "\\photo.bmp").value();
    EXPECT_TRUE(relative.starts_with(L"\\\\?\\")) << "made absolute";
    EXPECT_TRUE(relative.ends_with(L"\\" + wideFolder + L"\\photo.bmp"));
}
#endif
