#include <QCoreApplication>
#include <gtest/gtest.h>

// The core's waits run the Qt event loop, so its tests need a core application (but no display).
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
