#include "tool/pages/LogoImage.h"

#include "tool/data/Error.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace tillora {

namespace {

// A picture that needs more memory than this once decoded is refused before
// it is decoded: a logo is a few hundred dots, a bigger file is a mistake or
// a bomb, and must not stall the tool.
constexpr int kAllocationLimitMb = 128;

constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);

[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
    throw Error("Cannot load the logo from " + name + ": " + reason + ".");
}

std::uint32_t Little(const QByteArray& bytes, int at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Whether an uncompressed bitmap holds all the rows its header promises.
// The reader fills the rows of a file cut short with black, and black
// prints: such a file would print a black block instead of its top.
bool BitmapComplete(QIODevice& device) {
    constexpr int kCoreHeader = 12; // the old header with 16-bit sizes
    const QByteArray head = device.peek(34);
    if (head.size() < 26)
        return true; // the reader refuses it itself
    const bool core = Little(head, 14, 4) == kCoreHeader;
    if (!core && head.size() < 34)
        return true;
    const std::uint32_t compression = core ? 0 : Little(head, 30, 4);
    if (compression != 0 && compression != 3 && compression != 6)
        return true; // run-length coded: no fixed size
    const std::int64_t width =
        core ? Little(head, 18, 2) : static_cast<std::int32_t>(Little(head, 18, 4));
    const std::int64_t height =
        core ? Little(head, 20, 2) : static_cast<std::int32_t>(Little(head, 22, 4));
    const std::int64_t bits = Little(head, core ? 24 : 28, 2);
    const std::int64_t rowBytes = (std::abs(width) * bits + 31) / 32 * 4;
    const std::int64_t rows = std::abs(height);
    constexpr std::int64_t kTooBig = std::int64_t{1} << 40; // refused by the reader anyway
    if (rowBytes > kTooBig || rows > kTooBig / std::max<std::int64_t>(rowBytes, 1))
        return true;
    return device.size() >= static_cast<std::int64_t>(Little(head, 10, 4)) + rowBytes * rows;
}

// The picture in a file, its format told by its content, not by its name.
TLogoImage Read(QIODevice& device, const std::string& name) {
    QImageReader reader(&device);
    reader.setAllocationLimit(kAllocationLimitMb);
    const QByteArray format = reader.format();
    const bool bitmap = format == "bmp" || format == "dib";
    if (bitmap && !BitmapComplete(device))
        Refuse(name, "the file ends before its picture does");
    const QImage picture = reader.read();
    if (picture.isNull())
        Refuse(name, reader.errorString().toStdString());
    return TLogoImage::FromImage(picture, bitmap);
}

void SetDot(QImage& dots, int x, int y) {
    dots.scanLine(y)[x / 8] |= static_cast<uchar>(0x80u >> (x % 8));
}

// Brightness 0..255 of a pixel laid over white paper.
int Brightness(QRgb pixel) {
    const int luma = (299 * qRed(pixel) + 587 * qGreen(pixel) + 114 * qBlue(pixel)) / 1000;
    const int alpha = qAlpha(pixel);
    return (luma * alpha + 255 * (255 - alpha)) / 255;
}

// Floyd-Steinberg error diffusion over the part of the picture that prints.
void Dither(const QImage& part, QImage& dots) {
    const int width = part.width();
    std::vector<int> here(static_cast<std::size_t>(width) + 2, 0);
    std::vector<int> below(here.size(), 0);
    for (int y = 0; y < part.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        std::fill(below.begin(), below.end(), 0);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(x) + 1;
            const int value = Brightness(line[x]) + here[i] / 16;
            const bool black = value < 128;
            if (black)
                SetDot(dots, x, y);
            const int error = value - (black ? 0 : 255);
            here[i + 1] += error * 7;
            below[i - 1] += error * 3;
            below[i] += error * 5;
            below[i + 1] += error;
        }
        std::swap(here, below);
    }
}

} // namespace

TLogoImage TLogoImage::FromFile(const std::string& fileName) {
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        Refuse(fileName, file.errorString().toStdString());
    return Read(file, fileName);
}

TLogoImage TLogoImage::FromData(const QByteArray& data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return Read(buffer, "the picture");
}

TLogoImage TLogoImage::FromImage(const QImage& picture, bool bitmapRule) {
    TLogoImage logo;
    if (picture.isNull())
        return logo;
    logo.loadedSize_ = picture.size();
    const int height = std::clamp(picture.height(), kLogoMinHeight, kLogoMaxHeight);
    // A wider picture is cut at the right, a taller one at the bottom; what
    // the picture does not cover stays white.
    const QImage part =
        picture
            .copy(0, 0, std::min(picture.width(), kLogoWidth), std::min(picture.height(), height))
            .convertToFormat(QImage::Format_ARGB32);
    logo.dots_ = QImage(kLogoWidth, height, QImage::Format_Mono);
    logo.dots_.setColorTable({kWhite, kBlack});
    logo.dots_.fill(0);
    if (bitmapRule) {
        for (int y = 0; y < part.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            for (int x = 0; x < part.width(); ++x)
                if ((qRed(line[x]) & 1) == 0)
                    SetDot(logo.dots_, x, y);
        }
    } else
        Dither(part, logo.dots_);
    return logo;
}

bool TLogoImage::Prints(int x, int y) const {
    if (x < 0 || y < 0 || x >= kLogoWidth || y >= Height())
        return false;
    return (dots_.constScanLine(y)[x / 8] & (0x80u >> (x % 8))) != 0;
}

std::vector<std::string> TLogoImage::HexRows() const {
    static constexpr std::array<char, 16> kDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                                  '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(Height()));
    for (int y = 0; y < Height(); ++y) {
        // Format_Mono keeps the leftmost dot in the highest bit: each byte is
        // two groups of four dots, each group one digit.
        const uchar* line = dots_.constScanLine(y);
        std::string row;
        row.reserve(kLogoRowDigits);
        for (int byte = 0; byte < kLogoWidth / 8; ++byte) {
            row += kDigits[line[byte] >> 4];
            row += kDigits[line[byte] & 0x0F];
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<std::size_t> TLogoImage::FirstTooBlackRow(const std::vector<std::string>& rows,
                                                        int maxBlackChar) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto fullGroups = std::count(rows[i].begin(), rows[i].end(), 'F');
        if (fullGroups * 4 >= maxBlackChar)
            return i;
    }
    return std::nullopt;
}

} // namespace tillora
