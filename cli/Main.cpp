// ruvelt-convert: the window program's Convert command on the command line.

#include "cli/Batch.h"
#include "cli/CommandLine.h"
#include "cli/Failure.h"
#include "imaging/Convert.h"

#include <cstdio>
#include <iostream>

using namespace ruvelt::cli;

namespace {

int ConvertOne(const Options& options)
{
    try {
        ruvelt::ConvertBitmapFile(options.sources.front(), options.qualityText, options.target);
        return 0;
    } catch (...) {
        std::cerr << ProgramName << ": " << CurrentFailureText() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << ProgramName << ": " << e.what() << '\n' << UsageText();
        return 2;
    }
    switch (options.mode) {
    case Options::Mode::Help:
        std::cout << HelpText();
        return 0;
    case Options::Mode::Version:
        std::cout << VersionText();
        return 0;
    case Options::Mode::Convert:
        return ConvertOne(options);
    case Options::Mode::Batch:
        return RunBatch(options);
    }
    return 2;
}
