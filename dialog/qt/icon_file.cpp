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

bool bitSet(const QByteArray& file, qsizetype rowStart, int x) {
    const auto byte = static_cast<unsigned char>(file[rowStart + x / 8]);
    return ((byte >> (7 - x % 8)) & 1u) != 0;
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
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const qsizetype stored = height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const auto index =
                static_cast<unsigned char>(file[coloursAt + stored * colourStride + x]);
            if (bitSet(file, maskAt + stored * maskStride, x) || index >= paletteSize) {
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
                continue;
            }
            const qsizetype entry = paletteAt + 4 * static_cast<qsizetype>(index);
            const auto channel = [&](int k) { return static_cast<unsigned char>(file[entry + k]); };
            image.setPixel(x, y, qRgb(channel(2), channel(1), channel(0)));
        }
    }
    return image;
}

} // namespace isoberg
