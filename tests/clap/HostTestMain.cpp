// Entry point of the CLAP host tests: like a real host it initialises Xlib for threads before
// anything else, tolerates X errors (there is no window manager under Xvfb), and gives the
// plug-in an empty home and configuration folder.
#include "X11Parent.h"
#include "support/ScratchHome.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    kestrelwave::claptest::prepareXlib();

    const kestrelwave::testsupport::ScratchHome scratch ("kestrelwave-clap-test");

    if (! scratch.isReady())
        return 2;

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
