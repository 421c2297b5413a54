#pragma once

#include <QByteArray>
#include <QImage>

// Icon resources are kept as Windows icon files. The window reads them itself instead of
// through Qt's image plugins, which would otherwise be searched for and loaded at start-up.
namespace isoberg {

// The first image of an icon file as ARGB, transparent where its 1-bit mask is set. Only what
// the calculator's icons use is read: uncompressed images of 8 bits per pixel with a palette.
// Anything else, or a damaged file, gives a null image.
QImage readIconFile(const QByteArray& file);

} // namespace isoberg
