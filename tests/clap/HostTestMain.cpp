// Entry point of the CLAP host tests: like a real host it sets up its X session before anything
// else (see XlibSession), and gives the plug-in an empty home and configuration folder.
#include "X11Parent.h"
#include "support/ScratchHome.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    const kestrelwave::claptest::XlibSession xlib;

    const kestrelwave::testsupport::ScratchHome scratch ("kestrelwave-clap-test");

    if (! scratch.isReady())
        return 2;

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
