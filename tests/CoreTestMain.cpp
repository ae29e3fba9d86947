#include "util/EventWaiter.h"
#include "util/ProgramValues.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The core's waits let events run, as the interface's do, so its tests need a core application (but no
// display): a timer may release a held file during the retries.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kavro::ScopedEventWaiter waiter;
    // What the core writes beside the program (the examinee list) goes to a directory of the tests' own
    // unless a test names another: never into the current directory.
    QTemporaryDir programDir;
    kavro::Program().ProgramDir = programDir.path() + QLatin1Char('/');
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
