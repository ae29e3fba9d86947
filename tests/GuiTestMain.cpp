#include "support/Sanitizers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef KAVRO_GUI_APPLICATION
#include "gui/GuiApplication.h"
using TestApplication = kavro::GuiApplication;
#else
#include <QApplication>
using TestApplication = QApplication;
#endif

#ifdef KAVRO_UNDER_ASAN
// LeakSanitizer's check at exit may take the share library's dynamic thread-local blocks for those of an
// old glibc and crash reading them, depending only on where they land (google/sanitizers#1322): it is
// told to track none of them.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

// Window and picture tests run on the offscreen platform (set by CTest), with a full application; the window
// tests get the program's own application object, whose error display they check.
int main(int argc, char** argv) {
    // CTest sets the platform for test runs; the test-listing run at build time needs it as well.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The main window registers the file types and recent documents on the desktop: never in the real home.
    QTemporaryDir desktop;
    qputenv("XDG_DATA_HOME", QFile::encodeName(desktop.path() + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(desktop.path() + QStringLiteral("/config")));
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
