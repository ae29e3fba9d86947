// Pictures of exam files as any of their formats: a damaged picture gives no image, never a crash.
#include "pictures/PictureDecoder.h"

#include <QGuiApplication>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const char* names[] = {"a.jpg", "a.bmp", "a.ico"};
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    kavro::DecodePicture(bytes, QLatin1String(names[data[0] % 3]));
    return 0;
}
