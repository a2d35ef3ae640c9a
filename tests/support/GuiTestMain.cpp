// The main of widget tests: one QApplication for the whole run.
#include <cstdlib>

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // No widget test talks to the desktop's session bus; a test that needs a bus starts its own and names it here.
#ifndef _WIN32
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
#endif
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
