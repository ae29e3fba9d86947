// Damaged metafiles must give no picture (or a picture), never a crash, a hang or a huge allocation.

#include "pictures/Metafile.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <string>

// Font look-ups for each new face name leave fontconfig's caches behind; they live as long as the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libQt6Gui\nleak:libdbus\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication* application = new QGuiApplication(*argc, *argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (kavro::IsMetafile(bytes))
        kavro::MetafileFrameSize(bytes);
    kavro::RenderMetafile(bytes, QSize(160, 120));
    return 0;
}
