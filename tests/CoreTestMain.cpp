#include "util/ProgramValues.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The core's waits run the Qt event loop, so its tests need a core application (but no display).
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // What the core writes beside the program (the examinee list) goes to a directory of the tests' own
    // unless a test names another: never into the current directory.
    QTemporaryDir programDir;
    kavro::Program().ProgramDir = programDir.path() + QLatin1Char('/');
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
