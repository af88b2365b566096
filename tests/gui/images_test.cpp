/*
 * Checks that the pictures built into the program decode to square images of the listed sizes,
 * each with a transparent corner and a real opaque part, and that decodePng returns a null image
 * for empty, foreign or truncated bytes. The first test reads every listed picture from
 * loadImages; the second reads one PNG from the Qt resources and feeds altered copies of it to
 * decodePng.
 */
#include <QBuffer>
#include <QFile>
#include <QtTest>

#include "app/images.h"

class ImagesTest : public QObject {
    Q_OBJECT

private slots:
    void embeddedPicturesHaveTheirSizes();
    void badBytesGiveNullImages();
};

void ImagesTest::embeddedPicturesHaveTheirSizes() {
    const Images images = loadImages();
    const struct {
        ImageId id;
        int size;
    } expected[] = {
        {ImageFavouritesTab, 32}, {ImageReplaysTab, 32}, {ImageRefresh, 24},   {ImageAbout, 24},
        {ImageFolder, 16},        {ImageExport, 24},     {ImageCard, 24},      {ImageDelete, 24},
        {ImageToFavourites, 32},  {ImageFilter, 32},     {ImageToReplays, 24}, {ImageSettings, 24},
        {ImageStatistics, 24},
    };
    for (const auto& image : expected) {
        // The ImageId value is used directly as the index into the images array.
        const QImage& decoded = images.images[static_cast<size_t>(image.id)];
        QCOMPARE(decoded.size(), QSize(image.size, image.size));
        // Drawn on a transparent ground: a clear corner, and a picture on it.
        QCOMPARE(qAlpha(decoded.pixel(0, 0)), 0);
        int opaque = 0;
        for (int y = 0; y < image.size; ++y)
            for (int x = 0; x < image.size; ++x)
                opaque += qAlpha(decoded.pixel(x, y)) == 255;
        // More than an eighth of the pixels must be fully opaque: over 128 of 1024 for a 32-pixel
        // picture, over 32 of 256 for a 16-pixel one.
        QVERIFY(opaque > image.size * image.size / 8);
    }
    QVERIFY(images.images[2].isNull());
    QVERIFY(!images.programIcon.isNull());
}

void ImagesTest::badBytesGiveNullImages() {
    QFile file(QStringLiteral(":/images/image0.png"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    auto decode = [](const QByteArray& bytes) {
        return decodePng(reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<size_t>(bytes.size()));
    };
    QVERIFY(!decode(png).isNull());
    QVERIFY(decode(QByteArray()).isNull());
    QVERIFY(decode(QByteArray("not a picture at all")).isNull());
    // Half of a valid stream must also give a null image, not a partial picture.
    QVERIFY(decode(png.left(png.size() / 2)).isNull());
    QByteArray corrupt = png;
    // Flips bits in the middle byte; unlike the cases above, the result is not checked.
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x5a);
    decode(corrupt); // a damaged stream: any result, no crash
}

QTEST_MAIN(ImagesTest)
#include "images_test.moc"
