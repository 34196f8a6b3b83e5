// metafile_record_kinds FILE...: for each metafile, its kind and how many
// records of each type it holds, by the type's number; for finding out which
// records a writer uses. The records are walked as playback walks them.

#include "imaging/metafile/MetafileFormat.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <map>

namespace {

using namespace ruvelt;

std::map<std::uint32_t, int> RecordKinds(const ByteReader& file, const MetafileLayout& layout)
{
    std::map<std::uint32_t, int> kinds;
    const auto count = [&kinds](std::uint32_t type, const ByteReader&) { ++kinds[type]; };
    if (layout.kind == MetafileLayout::Kind::Enhanced)
        WalkEmfRecords(file, 0, count);
    else
        WalkWmfRecords(file, layout.wmf.recordsOffset, count);
    return kinds;
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const test::Bytes bytes = test::ReadFileBytes(argv[i]);
        try {
            const MetafileLayout layout = ReadMetafileLayout(bytes);
            const bool enhanced = layout.kind == MetafileLayout::Kind::Enhanced;
            std::printf("%s (%s):", argv[i], enhanced ? "EMF" : "WMF");
            for (const auto& [type, count] : RecordKinds(ByteReader(bytes), layout))
                std::printf(enhanced ? " %u x%d" : " 0x%04X x%d", type, count);
            std::printf("\n");
        } catch (const std::exception& failure) {
            std::printf("%s: %s\n", argv[i], failure.what());
            status = 1;
        }
    }
    return status;
}
