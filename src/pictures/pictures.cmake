# JPEG pictures are decoded with libjpeg directly (see JpegDecoder.h).
find_package(JPEG REQUIRED)
target_link_libraries(kavro_pictures PRIVATE JPEG::JPEG)
