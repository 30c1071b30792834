#pragma once
// A table file near the largest a user keeps: `rows` rows of about 260
// bytes, the item page's fields and four notes of 36 characters, in the
// table file's own form (every value quoted, ";" after each).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace benchsupport {

inline constexpr int kWideRows = 1'000'000;

// The EAN-13 of a 12-digit number: the number and its check digit.
inline std::int64_t Ean13(std::int64_t twelve) {
    int sum = 0;
    std::int64_t rest = twelve;
    for (int position = 0; position < 12; ++position, rest /= 10)
        sum += static_cast<int>(rest % 10) * (position % 2 == 0 ? 3 : 1);
    return twelve * 10 + (10 - sum % 10) % 10;
}

// A file of `items` items as a user keeps them: 17-character names, prices
// with two decimals, 13-digit barcodes on three items of four.
inline std::string WriteItemsFile(const std::string& name, int items) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(path, std::ios::binary);
    out << "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n";
    for (int i = 0; i < items; ++i) {
        out << '"' << 4800000000000 + std::int64_t{i} * 37 << "\";\"Item number "
            << 10000 + i % 90000 << "\";\"" << 1 + i % 8 << "\";\"" << i % 1000 << '.'
            << 10 + i % 90 << "\";\"" << i % 3 << "\";\"" << 1 + i % 99 << "\";\"" << 1 + i % 50
            << "\";";
        if (i % 4 != 0)
            out << '"' << Ean13(380000000000 + i) << '"';
        out << ";\r\n";
    }
    return path;
}

// A table file near the largest a user keeps: `rows` rows of about 260
// bytes, the item fields and four notes of 36 characters.
inline std::string WriteWideFile(const std::string& name, int rows = kWideRows) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream out(path, std::ios::binary);
    out << "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";"
           "\"Note1\";\"Note2\";\"Note3\";\"Note4\";\r\n";
    for (int i = 0; i < rows; ++i) {
        out << '"' << 4800000000000 + std::int64_t{i} * 37 << "\";\"Item number "
            << 10000 + i % 90000 << "\";\"" << 1 + i % 8 << "\";\"" << i % 1000 << '.'
            << 10 + i % 90 << "\";\"" << i % 3 << "\";\"" << 1 + i % 99 << "\";\"" << 1 + i % 50
            << "\";\"" << Ean13(380000000000 + i) << "\";";
        for (int note = 0; note < 4; ++note)
            out << "\"Note " << note << " of item " << 1000000 + i << " in its own shop\";";
        out << "\r\n";
    }
    return path;
}

} // namespace benchsupport
