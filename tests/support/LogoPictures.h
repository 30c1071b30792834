#pragma once
// Pictures for the logo tests, made by the test itself: white with black
// where the test says, saved in the format the test names.
#include <QImage>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>

namespace tillora::test {

using DotRule = std::function<bool(int x, int y)>;

inline QImage BlackWhitePicture(int width, int height, const DotRule& black) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, black(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return picture;
}

inline void SavePicture(const QImage& picture, const std::string& path, const char* format) {
    if (!picture.save(QString::fromStdString(path), format))
        throw std::runtime_error("cannot save " + path);
}

// Row y has its first (y + 1) groups of four dots black: the logo rows are
// known without converting anything.
inline bool Staircase(int x, int y) {
    return x < 4 * (y + 1);
}

} // namespace tillora::test
