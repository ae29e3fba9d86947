#include <QApplication>
#include <gtest/gtest.h>

// Window and picture tests run on the offscreen platform (set by CTest), with a full application.
int main(int argc, char** argv) {
    // Test discovery runs the program at build time, outside CTest's environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
