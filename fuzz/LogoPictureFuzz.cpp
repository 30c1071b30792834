// A picture file chosen as the logo: it loads as a logo of the printer's
// width and the logo's height range, or is refused with an error; never a
// crash, a hang or a picture that would not print.
#include "fuzz/FuzzTarget.h"
#include "tool/data/Error.h"
#include "tool/pages/LogoImage.h"

#include <QtGlobal>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The decoders' complaints about broken files say nothing here.
    static const auto quiet =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tillora::TLogoImage logo;
    try {
        logo = tillora::TLogoImage::FromData(bytes);
    } catch (const tillora::Error&) {
        return 0;
    }
    if (logo.Height() < tillora::kLogoMinHeight || logo.Height() > tillora::kLogoMaxHeight)
        std::abort();
    if (logo.Preview().width() != tillora::kLogoWidth)
        std::abort();
    for (const std::string& row : logo.HexRows())
        if (row.size() != tillora::kLogoRowDigits ||
            row.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            std::abort();
    return 0;
}
