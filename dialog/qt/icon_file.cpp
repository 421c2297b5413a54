#include "dialog/qt/icon_file.h"

#include <QtEndian>

#include <cstdint>

namespace isoberg {

namespace {

// A little-endian field of the file, or false when the file is too short to hold it.
template <typename Field> bool readField(const QByteArray& file, qsizetype at, Field& field) {
    if (at < 0 || at > file.size() - static_cast<qsizetype>(sizeof(Field))) {
        return false;
    }
    field = qFromLittleEndian<Field>(file.constData() + at);
    return true;
}

} // namespace

QImage readIconFile(const QByteArray& file) {
    // The directory: reserved 0, type 1 (icon), the image count, then one entry per image
    // whose last field is the offset of the image.
    std::uint16_t reserved = 0;
    std::uint16_t type = 0;
    std::uint16_t count = 0;
    std::uint32_t offset = 0;
    if (!readField(file, 0, reserved) || !readField(file, 2, type) || !readField(file, 4, count) ||
        !readField(file, 6 + 12, offset) || reserved != 0 || type != 1 || count == 0) {
        return {};
    }
    // The image: a bitmap header whose height counts the colour rows and the mask rows.
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t doubledHeight = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    if (!readField(file, offset, headerSize) || !readField(file, offset + 4, width) ||
        !readField(file, offset + 8, doubledHeight) ||
        !readField(file, offset + 14, bitsPerPixel) || !readField(file, offset + 16, compression) ||
        !readField(file, offset + 32, coloursUsed)) {
        return {};
    }
    const std::int32_t height = doubledHeight / 2;
    if (bitsPerPixel != 8 || compression != 0 || width <= 0 || width > 256 || height <= 0 ||
        height > 256 || headerSize < 40 || coloursUsed > 256) {
        return {};
    }
    const qsizetype paletteSize = coloursUsed == 0 ? 256 : coloursUsed;
    const qsizetype paletteAt = static_cast<qsizetype>(offset) + headerSize;
    const qsizetype coloursAt = paletteAt + 4 * paletteSize;
    // Rows are stored bottom up, each padded to a multiple of four bytes.
    const qsizetype colourStride = (static_cast<qsizetype>(width) + 3) / 4 * 4;
    const qsizetype maskAt = coloursAt + colourStride * height;
    const qsizetype maskStride = (static_cast<qsizetype>(width) + 31) / 32 * 4;
    if (maskAt + maskStride * height > file.size()) {
        return {};
    }
    // Written a row at a time into the image's own memory: the per-pixel setters would check
    // the format and ownership of the image again for every pixel.
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.constData());
    for (int y = 0; y < height; ++y) {
        const qsizetype stored = height - 1 - y;
        const unsigned char* colours = bytes + coloursAt + stored * colourStride;
        const unsigned char* mask = bytes + maskAt + stored * maskStride;
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool masked = ((mask[x / 8] >> (7 - x % 8)) & 1) != 0;
            const unsigned char index = colours[x];
            if (masked || index >= paletteSize) {
                row[x] = qRgba(0, 0, 0, 0);
                continue;
            }
            const unsigned char* entry = bytes + paletteAt + 4 * static_cast<qsizetype>(index);
            row[x] = qRgb(entry[2], entry[1], entry[0]);
        }
    }
    return image;
}

} // namespace isoberg
