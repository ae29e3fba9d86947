#include "support/Sanitizers.h"
#include "util/EventWaiter.h"
#include "util/ProgramValues.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef KAVRO_UNDER_ASAN
// LeakSanitizer's check at exit may take the share library's dynamic thread-local blocks for those of an
// old glibc and crash reading them, depending only on where they land (google/sanitizers#1322): it is
// told to track none of them.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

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
