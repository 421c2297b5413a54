#include <QImage>

#include <gtest/gtest.h>

// Icon 106 as the window reads it, through Qt's icon-file plugin: the same picture as the
// desktop icon that the script makes beside it, with the file's mask as transparency.
namespace isoberg {
namespace {

TEST(IconFile, ReadsIcon106AsTheDesktopIconShowsIt) {
    const QImage icon =
        QImage(QStringLiteral(":/icons/106.ico")).convertToFormat(QImage::Format_ARGB32);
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

} // namespace
} // namespace isoberg
