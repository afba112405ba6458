#include <gtest/gtest.h>

#include <cstdlib>

#ifdef KILN_TEST_QAPPLICATION
#include <QApplication>
#endif

// Widget tests need no display, and fixture makers find the report generator
// even when a test is run by hand outside ctest. A suite built with
// KILN_TEST_QAPPLICATION gets one QApplication for the whole run; the suites
// that set up their own application (private settings folders) do it in a
// test environment instead.
int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("KILN_MAKE_REPORT", KILN_MAKE_REPORT_PATH, 0);
#ifdef KILN_TEST_QAPPLICATION
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
