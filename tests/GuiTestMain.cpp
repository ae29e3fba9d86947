#include <QApplication>
#include <gtest/gtest.h>

// Window and picture tests run on the offscreen platform (set by CTest), with a full application.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
