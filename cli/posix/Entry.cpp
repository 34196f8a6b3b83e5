// The arguments arrive as the bytes of the command line.

#include "cli/Main.h"

int main(int argc, char** argv)
{
    return ruvelt::cli::Run(std::vector<std::string>(argv + 1, argv + argc));
}
