#include "runtime/system/Entry.h"

int main(int argc, char** argv)
{
    return ruvelt::system::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
