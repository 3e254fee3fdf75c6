// The demo program's flow on the device named by the argument (default 1, the first system
// port): writes test.mid in the current folder, plays the demo melody there and saves it.
#include <cstdlib>

#include "demo_flow.h"

int main(int argc, char **argv)
{
    return run_demo(argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1);
}
