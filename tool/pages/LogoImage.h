#pragma once
// A logo picture as the receipt printer prints it: loaded from a picture
// file, turned into black and white dots, cut or padded to the printer's
// width and to the logo's height range, and written as rows of hexadecimal
// digits (one bit per dot).
//
// Windows bitmaps keep the rule existing logo files were made for: a dot
// prints when the lowest bit of its pixel's red component is 0. Other
// pictures (PNG, JPEG, GIF, ...) are turned into black and white by their
// brightness with error diffusion, over white where they are transparent.
#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

namespace tillora {

inline constexpr int kLogoWidth = 384;     // dots in a printed row
inline constexpr int kLogoMinHeight = 96;  // pixel rows
inline constexpr int kLogoMaxHeight = 339; // pixel rows
inline constexpr int kLogoRowDigits = kLogoWidth / 4;

class TLogoImage {
public:
    // An empty logo: no picture.
    TLogoImage() = default;

    // Loads a picture file; raises tillora::Error naming the file when it
    // cannot be read or is no picture.
    static TLogoImage FromFile(const std::string& fileName);
    // The same from the file's bytes.
    static TLogoImage FromData(const QByteArray& data);
    // A picture already in memory; `bitmapRule`: the red bit decides, as
    // for a Windows bitmap.
    static TLogoImage FromImage(const QImage& picture, bool bitmapRule);

    bool IsEmpty() const { return dots_.isNull(); }
    // The picture's own size, as it was loaded.
    QSize LoadedSize() const { return loadedSize_; }
    // Pixel rows of the printed logo (kLogoMinHeight..kLogoMaxHeight), 0 when empty.
    int Height() const { return dots_.isNull() ? 0 : dots_.height(); }

    // The print preview: kLogoWidth x Height(), black where a dot prints.
    const QImage& Preview() const { return dots_; }
    bool Prints(int x, int y) const;

    // Each pixel row from the top as kLogoRowDigits upper-case hexadecimal
    // digits: the leftmost dot of a group of four is bit 8, the rightmost bit 1.
    std::vector<std::string> HexRows() const;

    // The first row that has so many black dots that the printer may have
    // trouble with it: its count of "F" digits times 4 is at least
    // `maxBlackChar`.
    static std::optional<std::size_t> FirstTooBlackRow(const std::vector<std::string>& rows,
                                                       int maxBlackChar);

private:
    QSize loadedSize_;
    QImage dots_; // Format_Mono: index 1 prints
};

} // namespace tillora
