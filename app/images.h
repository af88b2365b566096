#pragma once

#include <array>
#include <cstddef>

#include <QIcon>
#include <QImage>

// The pictures of the main window, numbered as the buttons refer to them
// (number 2 is not used), and the program icon.
enum ImageId : int {
    ImageFavouritesTab = 0,
    ImageReplaysTab = 1,
    ImageRefresh = 3,
    ImageAbout = 4,
    ImageFolder = 5,
    ImageExport = 6,
    ImageCard = 7,
    ImageDelete = 8,
    ImageToFavourites = 9,
    ImageFilter = 10,
    ImageToReplays = 11,
    ImageSettings = 12,
    ImageStatistics = 13,
};
constexpr int kImageCount = 14;

// A PNG decoded with libpng; a null image when the bytes are not a PNG.
QImage decodePng(const unsigned char* data, std::size_t size);

struct Images {
    std::array<QImage, kImageCount> images; // index 2 stays null
    QImage programIcon;

    QIcon icon(ImageId id) const;
};

// Decodes the embedded PNGs. A picture that cannot be decoded stays null, so
// its button is shown without an image.
Images loadImages();
