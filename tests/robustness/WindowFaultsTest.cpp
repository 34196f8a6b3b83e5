// The window program when the files around it fail: each fault is shown in
// the error box, no target is created or changed unless the conversion
// succeeded, and the window goes on. Then fifty failures in a row, after
// which the window is as usable as before and holds no more memory.

#include "imaging/conversion/Convert.h"
#include "tests/support/Process.h"
#include "tests/support/Sanitizer.h"
#include "tests/support/TempDir.h"
#include "tests/ui/MainWindowTest.h"

#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <fstream>
#include <iostream>

#include <sys/stat.h>

namespace ruvelt::test {
namespace {

namespace fs = std::filesystem;


const Bytes kOld{'o', 'l', 'd'};

Rgb Pixel(int x, int y)
{
    return {static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 11), 60};
}

class WindowFaultsTest : public MainWindowTest {
protected:
    // Runs a command through its dialog, answered with name, and returns
    // the texts of the error boxes it showed.
    std::vector<std::string> Run(QWidget* button, const std::string& name)
    {
        const auto shown = AnswerMessageBoxes();
        AnswerFileDialog(QString::fromStdString(name));
        ClickInWindow(button);
        ProcessEvents(10);
        std::vector<std::string> texts;
        for (const ShownBox& box : *shown) {
            EXPECT_EQ(box.caption, "Ruvelt");
            EXPECT_EQ(box.icon, QMessageBox::Critical);
            texts.push_back(box.text.toStdString());
        }
        return texts;
    }
    std::vector<std::string> Load(const std::string& name) { return Run(Form1->Button2, name); }
    std::vector<std::string> Convert(const std::string& name) { return Run(Form1->Button1, name); }

    // Both commands ready for the next file, as after a success.
    void ExpectReady()
    {
        EXPECT_EQ(Form1->Button1->Caption(), "Convert");
        EXPECT_TRUE(Form1->Button1->isEnabled());
        EXPECT_EQ(Form1->Button2->Caption(), "Load");
        EXPECT_TRUE(Form1->Button2->isEnabled());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    std::string WriteSource(const std::string& name) { return folder_.Write(name, Bmp24(12, 8, Pixel)); }
    std::vector<std::string> One(const std::string& text) { return {text}; }

    TempDir folder_;
};

TEST_F(WindowFaultsTest, FileSystemFaultsAreShownAndChangeNoTarget)
{
    const std::string source = WriteSource("photo.bmp");
    ASSERT_TRUE(Load(source).empty());
    const std::string readOnly = folder_.Write("readonly.jpg", kOld);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string target = folder_.File("target.jpg");

    // The dialog gives a name without extension one, so the full device is
    // reached through a link.
    const std::string full = folder_.File("full.jpg");
    fs::create_symlink("/dev/full", full);
    EXPECT_EQ(Convert(full), One("Stream write error."));
    EXPECT_TRUE(fs::is_symlink(full));
    ExpectReady();
    EXPECT_EQ(Convert(readOnly), One("Cannot create file " + readOnly + "."));
    EXPECT_EQ(ReadFileBytes(readOnly), kOld);
    ExpectReady();

    // The source deleted, then replaced by a folder, after its load.
    ASSERT_TRUE(fs::remove(source));
    EXPECT_EQ(Convert(target), One("Cannot open file " + source + "."));
    ASSERT_TRUE(fs::create_directory(source));
    EXPECT_EQ(Convert(target), One("Cannot open file " + source + "."));
    EXPECT_FALSE(fs::exists(target));
    ExpectReady();

    // A name longer than the dialogs return is no answer: nothing happens.
    const std::string deep = folder_.File(std::string(200, 'd'));
    ASSERT_TRUE(fs::create_directory(deep));
    const std::string longName = deep + "/" + std::string(80, 'n') + ".jpg";
    ASSERT_GT(longName.size(), 259u);
    EXPECT_TRUE(Convert(longName).empty());
    EXPECT_EQ(Form1->SaveDialog1->FileName(), target);
    EXPECT_TRUE(Load(longName).empty());
    EXPECT_EQ(Form1->OpenDialog1->FileName(), source);
    ExpectReady();

    // Special files as the source: a FIFO without a writer is refused at
    // once, a device that never ends is not read.
    const std::string fifo = folder_.File("pipe.bmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Load(fifo), One("Cannot open file " + fifo + "."));
    EXPECT_EQ(Load("/dev/zero"), One("Unknown picture file extension (.)"));
    EXPECT_EQ(Convert(target), One("Cannot open file /dev/zero."));
    EXPECT_FALSE(fs::exists(target));
    ExpectReady();

    // The source as its own target becomes its JPEG.
    const std::string photo = WriteSource("again.bmp");
    const std::string copy = WriteSource("copy.bmp");
    ConvertBitmapFile(copy, "100", folder_.File("expected.jpg"));
    ASSERT_TRUE(Load(photo).empty());
    EXPECT_TRUE(Convert(photo).empty());
    EXPECT_EQ(ReadFileBytes(photo), ReadFileBytes(folder_.File("expected.jpg")));
    ExpectReady();
}

// Failing loads and converts, fifty of each in a row, after a few to let
// the dialogs and boxes make what they keep: the window then loads and
// converts as before, and its memory is where it was, within what the
// allocator and Qt's caches may move.
TEST_F(WindowFaultsTest, FiftyFailuresInARowLeaveTheWindowUsableAndItsMemoryWhereItWas)
{
    // Failures that come after big allocations: a metafile read whole
    // before it is refused, a 3 MB source read and encoded before the
    // quality or the target fails. A leak in any of them would be megabytes
    // a round.
    const std::string source = folder_.Write("photo.bmp", Bmp24(1000, 1000, [](int x, int y) {
        return Rgb{static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(x ^ y), static_cast<std::uint8_t>(x + y)};
    }));
    const std::string badMetafile = folder_.Write("bad.emf", Bytes(1 << 20, 'x'));
    const std::string missing = folder_.File("missing.bmp");
    const std::string full = folder_.File("full.jpg");
    fs::create_symlink("/dev/full", full);
    const auto failRound = [&](int i) {
        EXPECT_EQ(Load(i % 2 ? missing : badMetafile).size(), 1u);
        ASSERT_TRUE(Load(source).empty());
        Form1->ComboBox1->SetText(i % 3 ? "100" : "abc");
        EXPECT_EQ(Convert(i % 3 ? full : folder_.File("x.jpg")).size(), 1u);
        Form1->ComboBox1->SetText("100");
    };
    for (int i = 0; i < 5; ++i)
        failRound(i);
    const long before = ResidentKiB();
    for (int i = 0; i < 50; ++i)
        failRound(i);
    const long after = ResidentKiB();
    std::cout << "resident memory before fifty failed loads and converts " << before << " KiB, after " << after
              << " KiB\n";
    RecordProperty("ResidentKiBBefore", static_cast<int>(before));
    RecordProperty("ResidentKiBAfter", static_cast<int>(after));
    // Under AddressSanitizer resident memory says nothing; its leak checker looks instead.
    if (!kAddressSanitizer) {
        EXPECT_LT(after - before, 8 * 1024) << "the window kept memory from its failed commands";
    }

    ExpectReady();
    const std::string target = folder_.File("photo.jpg");
    EXPECT_TRUE(Convert(target).empty());
    EXPECT_TRUE(fs::is_regular_file(target));
    ExpectReady();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), {}), 4) << "only the two sources, the link "
                                                                               "and the converted file";
}

} // namespace
} // namespace ruvelt::test
