#pragma once
// Pixel memory for decoded pictures, taken back when a picture is released and handed to the next one
// of about its size. A page change decodes its pictures while the last page's are still shown; with
// fresh memory each time the allocator returns the top of its heap to the system and takes it back on
// the next page, and the page faults of that cost half as much again as the decoding.

#include <QImage>

namespace kavro {

/// An uninitialised picture in QImage::Format_RGB32, a null image when the memory cannot be had.
/// Its pixels may live in the buffer of an earlier picture; they are returned when its last copy goes.
QImage NewRgb32Picture(int width, int height);

} // namespace kavro
