#include "support/EventPump.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// The core's waits let events run, as the interface's do, so its tests need a core application (but no
// display): a timer may release a held file during the retries.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kavro::test::EventPump pump;
    kavro::UseWaiter(&pump);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
