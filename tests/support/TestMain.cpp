#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests need no display, and fixture makers find the report generator
// even when a test is run by hand outside ctest.
int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("KILN_MAKE_REPORT", KILN_MAKE_REPORT_PATH, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
