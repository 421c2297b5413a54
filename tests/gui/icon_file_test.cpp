#include "dialog/qt/icon_file.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Icon 106 as the window reads it: the same picture as the desktop icon that the script makes
// beside it, and no crash and no image from a damaged file.
namespace isoberg {
namespace {

QByteArray iconResource() {
    QFile file(QStringLiteral(":/icons/106.ico"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(IconFile, ReadsIcon106AsTheDesktopIconShowsIt) {
    const QImage icon = readIconFile(iconResource());
    const QImage png(QStringLiteral(ISOBERG_SOURCE_DIR "/resources/isoberg.png"));
    ASSERT_FALSE(icon.isNull());
    ASSERT_EQ(png.size(), QSize(64, 64));
    ASSERT_EQ(icon.size(), png.size());
    int transparent = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb expected = png.pixel(x, y);
            const QRgb read = icon.pixel(x, y);
            ASSERT_EQ(qAlpha(read), qAlpha(expected)) << x << "," << y;
            if (qAlpha(expected) == 0) {
                ++transparent;
                continue;
            }
            ASSERT_EQ(qRed(read), qRed(expected)) << x << "," << y;
            ASSERT_EQ(qGreen(read), qGreen(expected)) << x << "," << y;
            ASSERT_EQ(qBlue(read), qBlue(expected)) << x << "," << y;
        }
    }
    // The mask is in use: the rounded corners are see-through, the middle is not.
    EXPECT_GT(transparent, 0);
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(icon.pixel(32, 32)), 255);
}

struct Damage {
    const char* name;
    std::function<void(QByteArray& file)> apply;
};

TEST(IconFile, DamagedFilesGiveNoImage) {
    const std::vector<Damage> cases{
        {"empty", [](QByteArray& file) { file.clear(); }},
        {"directory only", [](QByteArray& file) { file.truncate(6); }},
        {"cut inside the header", [](QByteArray& file) { file.truncate(40); }},
        {"cut inside the palette", [](QByteArray& file) { file.truncate(300); }},
        {"cut inside the mask", [](QByteArray& file) { file.chop(1); }},
        {"not an icon (type 2, a cursor)", [](QByteArray& file) { file[2] = 2; }},
        {"no images", [](QByteArray& file) { file[4] = 0; }},
        {"offset past the end", [](QByteArray& file) { file[6 + 12 + 3] = 0x7f; }},
        {"4 bits per pixel", [](QByteArray& file) { file[22 + 14] = 4; }},
        {"compressed", [](QByteArray& file) { file[22 + 16] = 1; }},
        {"huge width", [](QByteArray& file) { file[22 + 4 + 3] = 0x7f; }},
        {"negative height", [](QByteArray& file) { file[22 + 8 + 3] = char(0xff); }},
        {"too many colours", [](QByteArray& file) { file[22 + 32 + 1] = 2; }},
    };
    const QByteArray intact = iconResource();
    ASSERT_FALSE(readIconFile(intact).isNull());
    for (const Damage& c : cases) {
        QByteArray file = intact;
        c.apply(file);
        EXPECT_TRUE(readIconFile(file).isNull()) << c.name;
    }
}

} // namespace
} // namespace isoberg
