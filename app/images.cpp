/*
 * Decodes PNGs into ARGB32 QImages with libpng's simplified API, and loads the main window's
 * pictures from the Qt resources. Decoding writes straight into the QImage's buffer, using the
 * image's own row stride. Any failure gives a null image, and icon() turns a null image into an
 * empty QIcon.
 */
#include "app/images.h"

#include <png.h>

#include <QFile>
#include <QPixmap>
#include <QString>

QImage decodePng(const unsigned char* data, std::size_t size) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return {};
    png.format = PNG_FORMAT_BGRA; // QImage::Format_ARGB32 in memory on little-endian
    // An empty image, or one more than 4096 pixels wide or high, is refused before any memory is
    // allocated for it.
    if (png.width == 0 || png.height == 0 || png.width > 4096 || png.height > 4096) {
        png_image_free(&png);
        return {};
    }
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    // The QImage comes out null when its buffer cannot be allocated.
    if (image.isNull()) {
        png_image_free(&png);
        return {};
    }
    if (!png_image_finish_read(&png, nullptr, image.bits(),
                               static_cast<png_int_32>(image.bytesPerLine()), nullptr))
        return {};
    return image;
}

namespace {

QImage decodeResource(const QString& name) {
    QFile file(QStringLiteral(":/images/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return decodePng(reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size()));
}

} // namespace

// Outside any namespace, as Q_INIT_RESOURCE requires. The pictures live in
// the static library vovudar_gui, whose resources are registered by hand.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

QIcon Images::icon(ImageId id) const {
    const QImage& image = images[static_cast<std::size_t>(id)];
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

Images loadImages() {
    initResources();
    Images result;
    // Resource names follow the index, image0.png to image13.png, and index 2 is skipped, so its
    // entry stays null.
    for (int id = 0; id < kImageCount; ++id) {
        if (id == 2)
            continue;
        result.images[static_cast<std::size_t>(id)] =
            decodeResource(QStringLiteral("image%1.png").arg(id));
    }
    result.programIcon = decodeResource(QStringLiteral("icon.png"));
    return result;
}
