// The test programs that open X connections from several threads switch the
// X library's thread support on first, as the program's main does.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    if (XInitThreads() == 0) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
