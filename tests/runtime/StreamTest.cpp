/*
 * Tests the file and memory streams. A file stream must refuse anything but a regular file,
 * throwing EFOpenError that carries the name as given. Reads must start at the sought position,
 * with a short read either counted by Read or thrown by ReadBuffer as EReadError. A memory stream
 * must never read past its bytes. The refusal cases that use a device and a FIFO are built only
 * outside Windows.
 */
#include "runtime/Stream.h"

#include "runtime/Exception.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace ruvelt;
using namespace ruvelt::test;

// Windows has its own devices and pipes: see WindowsFilesTest.
#ifndef _WIN32
namespace {

void ExpectCannotOpen(const std::string& name)
{
    // The stream is built inside try so that a constructor that opens reaches FAIL, while the
    // expected throw is caught and its message compared.
    try {
        TFileStream stream(name);
        FAIL() << "opened " << name;
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + name);
    }
}

} // namespace

TEST(FileStream, RefusesWhatIsNoRegularFileWithTheNameAsGiven)
{
    TempDir dir;
    ExpectCannotOpen(dir.File("missing.bmp"));
    ExpectCannotOpen(dir.Path().string());                // a folder
    ExpectCannotOpen(dir.Path().string() + "/./");        // the same, named otherwise
    ExpectCannotOpen("/dev/zero");                        // a device
    const std::string fifo = dir.File("pipe.bmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With no writer on the other end a plain open of a FIFO waits, so this check returning at all
    // shows the refusal does not hang.
    ExpectCannotOpen(fifo);                               // and without blocking
}
#endif

TEST(FileStream, ReadsFromAPositionAndReportsShortReads)
{
    TempDir dir;
    const std::string name = dir.Write("ten", Bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    TFileStream stream(name);
    EXPECT_EQ(stream.Size(), 10u);
    stream.Seek(4);
    std::uint8_t buffer[4];
    stream.ReadBuffer(buffer, 4);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[3], 7);
    // Ten bytes, with position 8 after reading four from 4, leave two: Read returns that count,
    // while ReadBuffer throws once it cannot fill the whole request.
    EXPECT_EQ(stream.Remaining(), 2u);
    EXPECT_EQ(stream.Read(buffer, 4), 2u);
    try {
        stream.ReadBuffer(buffer, 1);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
}

TEST(MemoryStream, ReadsOnlyWithinItsBytes)
{
    const Bytes bytes{1, 2, 3};
    TMemoryStream stream(bytes);
    stream.Seek(1);
    EXPECT_EQ(stream.ReadAll(), (Bytes{2, 3}));
    // Seeking past the end is accepted; the position then leaves nothing to read, so Read returns
    // 0 instead of throwing.
    stream.Seek(100);
    EXPECT_EQ(stream.Remaining(), 0u);
    std::uint8_t b;
    EXPECT_EQ(stream.Read(&b, 1), 0u);
}
