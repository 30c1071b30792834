/*
 * Fills the simulator's tables and sales registers with a small shop's data, or replaces the items
 * with generated ones. Texts are written here as UTF-8 and converted to Windows-1251 by Ecr before
 * they are stored. LoadDemoData writes the fixed tables, then the catalogue, then today's items.
 * Those items collide with no catalogue code, because the highest item code is 1001. While placing
 * them it adds their sales to item, department, group and tax registers. It then splits the day's
 * total over two operators.
 */
#include "sim/DemoData.h"

#include "common/Cp1251.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <stdexcept>

namespace ecrsim {

namespace {

// The register's texts are Windows-1251; the demo is written readable here.
std::string Ecr(std::string_view utf8) {
    // A demo text that cannot be encoded is a mistake in this file, so it throws instead of
    // storing anything.
    auto text = cp1251::FromUtf8(utf8);
    if (!text)
        throw std::logic_error("demo text outside Windows-1251");
    return *text;
}

tillora::Fixed Value(std::string_view text) {
    // Dereferenced without a check, so only literals that are known to parse may reach it.
    return *tillora::Fixed::Parse(text);
}

tillora::Fixed Sum(tillora::Fixed a, tillora::Fixed b) {
    return tillora::Fixed::FromRaw(a.Raw() + b.Raw());
}

// Rows 1, 2, ... whose first field is a text; the other fields stay empty.
void PutLines(EcrTables& tables, int table, std::initializer_list<std::string_view> lines) {
    // Row numbers follow the order of the lines, from 1. FindTable must know the table, because
    // its field count sizes each row.
    std::int64_t row = 1;
    for (std::string_view line : lines) {
        Fields fields(FindTable(table)->fields.size());
        fields.front() = Ecr(line);
        tables.Put(table, row++, std::move(fields));
    }
}

struct DemoItem {
    std::int64_t plu;
    std::string_view name;
    int vat;
    std::string_view barcode;
    std::string_view price;
    int department;
    int group;
    std::string_view soldQuantity;
    std::string_view soldAmount;
};

// Today's items with their sold quantity and amount. Entries with an amount of "0" get no
// registers.
constexpr DemoItem kItems[] = {
    {1, "ХЛЯБ БЯЛ", 1, "3800000000011", "1.20", 3, 2, "12", "14.40"},
    {2, "МЛЯКО 3%", 1, "3800000000028", "2.49", 1, 1, "3", "7.47"},
    {3, "КИСЕЛО МЛЯКО", 1, "3800000000035", "1.35", 1, 1, "0", "0"},
    {5, "ВОДА 1.5Л", 1, "3800000000059", "0.99", 2, 3, "6", "5.94"},
    {10, "КАФЕ ЕСПРЕСО", 1, "", "2.00", 2, 3, "0", "0"},
    {100, "Coca-Cola 0.5L", 1, "5449000000996", "2.40", 2, 3, "4", "9.60"},
    {1001, "ЯБЪЛКИ кг", 2, "", "2.99", 4, 4, "1.25", "3.74"},
};

// The shop's catalogue beyond the items sold today: each kind comes in a few
// sizes, priced by size. Codes from 2001 up, ten to a kind.
struct CatalogueKind {
    std::string_view name;
    int vat;
    int department;
    int group;
    int basePrice; // hundredths, of the first size
    bool weighed;  // sold by weight: the price is typed at the till (price type 1)
};

constexpr CatalogueKind kCatalogue[] = {
    {"ХЛЯБ ДОБРУДЖА", 1, 3, 2, 129, false}, {"ПИТКА", 1, 3, 2, 89, false},
    {"БАНИЦА", 1, 3, 2, 180, false},        {"КИФЛА", 1, 3, 2, 60, false},
    {"КРОАСАН", 1, 3, 2, 120, false},       {"СИРЕНЕ КРАВЕ", 1, 1, 1, 699, true},
    {"КАШКАВАЛ", 1, 1, 1, 1299, true},      {"ЙОГУРТ", 1, 1, 1, 99, false},
    {"МАСЛО", 1, 1, 1, 349, false},         {"ЯЙЦА", 1, 1, 1, 289, false},
    {"ДОМАТИ", 2, 4, 4, 349, true},         {"КРАСТАВИЦИ", 2, 4, 4, 259, true},
    {"КАРТОФИ", 2, 4, 4, 119, true},        {"ЛУК", 2, 4, 4, 99, true},
    {"ПОРТОКАЛИ", 2, 4, 4, 279, true},      {"БАНАНИ", 2, 4, 4, 239, true},
    {"ЛИМОНИ", 2, 4, 4, 399, true},         {"ОРИЗ", 1, 1, 1, 279, false},
    {"БОБ", 1, 1, 1, 329, false},           {"ЗАХАР", 1, 1, 1, 189, false},
    {"БРАШНО", 1, 1, 1, 149, false},        {"ОЛИО", 1, 1, 1, 359, false},
    {"ОЦЕТ", 1, 1, 1, 119, false},          {"СОЛ", 1, 1, 1, 69, false},
    {"ЧАЙ", 1, 2, 3, 229, false},           {"КАФЕ МЛЯНО", 1, 2, 3, 599, false},
    {"ШОКОЛАД", 1, 5, 3, 249, false},       {"БОНБОНИ", 1, 5, 3, 459, true},
    {"БИСКВИТИ", 1, 5, 3, 159, false},      {"ВАФЛА", 1, 5, 3, 79, false},
    {"Coca-Cola", 1, 2, 3, 149, false},     {"Fanta", 1, 2, 3, 139, false},
    {"Sprite", 1, 2, 3, 139, false},        {"Pepsi", 1, 2, 3, 139, false},
    {"Red Bull", 1, 2, 3, 299, false},      {"Nescafe 3in1", 1, 2, 3, 39, false},
    {"Milka", 1, 5, 3, 259, false},         {"Lavazza", 1, 2, 3, 899, false},
    {"Heineken", 1, 2, 3, 189, false},      {"Zagorka", 1, 2, 3, 149, false},
};

// One suffix per size. Index 0 is the plain name, and the same index scales the price.
constexpr std::string_view kSizes[] = {"",       " МАЛЪК", " ГОЛЯМ", " 2БР",
                                       " ПРОМО", " XL",    " ЕКО",   " СЕМЕЕН"};
constexpr std::int64_t kFirstCatalogueCode = 2001;
// Ten codes per kind leave room for the eight sizes: kind n takes codes 2001+10n to 2008+10n.
constexpr std::int64_t kCodesPerKind = 10;

void PutCatalogue(EcrTables& tables) {
    std::int64_t kindCode = kFirstCatalogueCode;
    for (const CatalogueKind& kind : kCatalogue) {
        for (std::size_t size = 0; size < std::size(kSizes); ++size) {
            const std::int64_t plu = kindCode + static_cast<std::int64_t>(size);
            // Each size step adds half the base price, truncated. Base 129 gives 1.29 for size 0
            // and 129*3/2 = 193, that is 1.93, for size 1. The cents are then padded to two
            // digits, so 705 is written 7.05.
            const int cents = kind.basePrice * static_cast<int>(size + 2) / 2;
            const std::string price = std::to_string(cents / 100) + "." +
                                      (cents % 100 < 10 ? "0" : "") + std::to_string(cents % 100);
            // Weighed goods have no barcode of their own.
            const std::string barcode =
                kind.weighed ? std::string()
                             : Ean13(380'000'000'000ULL + static_cast<std::uint64_t>(plu) * 10);
            std::string name = Ecr(kind.name) + Ecr(kSizes[size]);
            // Cut to 22 bytes, which is one byte per character in Windows-1251, so a long kind
            // with a long suffix loses its end.
            name.resize(std::min<std::size_t>(name.size(), 22));
            // Fields in the order used throughout this file: name, VAT group, barcode, price,
            // price type, department, group and an empty last field.
            tables.Put(kItemTable, plu,
                       {std::move(name), std::to_string(kind.vat), barcode, price,
                        kind.weighed ? "1" : "0", std::to_string(kind.department),
                        std::to_string(kind.group), ""});
        }
        kindCode += kCodesPerKind;
    }
}

} // namespace

// Weights the twelve digits 1, 3, 1, 3, ... from the left, then appends the digit that brings the
// sum to a multiple of ten. Longer input keeps only its last twelve digits, and shorter input is
// padded with leading zeros. For 380000020010 (catalogue code 2001): 3 + 8*3 + 2*3 + 1 = 34, so
// the check digit is 6 and the barcode is 3800000200106.
std::string Ean13(std::uint64_t twelveDigits) {
    std::string digits = std::to_string(twelveDigits % 1'000'000'000'000ULL);
    digits.insert(0, 12 - digits.size(), '0');
    int sum = 0;
    for (std::size_t i = 0; i < 12; ++i)
        sum += (digits[i] - '0') * (i % 2 == 0 ? 1 : 3);
    digits += static_cast<char>('0' + (10 - sum % 10) % 10);
    return digits;
}

void GenerateItems(EcrTables& tables, std::size_t count) {
    // Cleared first, so the table holds exactly count rows afterwards and no demo or catalogue
    // rows remain.
    tables.Clear(kItemTable);
    for (std::size_t i = 1; i <= count; ++i) {
        const auto plu = static_cast<std::int64_t>(i);
        // Prices run from 0.50 to 999.99. Item 1 costs 50 + 37 = 87 cents, written 0.87 by
        // formatting the tens and units digits separately.
        const std::size_t cents = 50 + (i * 37) % 99950;
        // VAT groups alternate 2 and 1, and every third item has price type 1. Departments and
        // groups cycle through 1 to 99. Each barcode is 200000000000 plus the code, with its check
        // digit.
        tables.Put(kItemTable, plu,
                   {"ITEM " + std::to_string(i), std::to_string(1 + i % 2),
                    Ean13(200'000'000'000ULL + i),
                    std::to_string(cents / 100) + "." + std::to_string(cents % 100 / 10) +
                        std::to_string(cents % 10),
                    std::to_string(i % 3 == 0 ? 1 : 0), std::to_string(1 + i % 99),
                    std::to_string(1 + i % 99), ""});
    }
}

void LoadDemoData(EcrTables& tables, Registers& registers) {
    PutLines(tables, 6,
             {"      МАГАЗИН ЗОРА", "  ул. Витоша 12, София", "   ЕИК 123456789",
              "  тел. 02 123 45 67"});
    PutLines(tables, 7, {"    БЛАГОДАРИМ ВИ!", "  ЗАПОВЯДАЙТЕ ОТНОВО"});
    PutLines(tables, 3, {"В БРОЙ", "КАРТА", "ЧЕК", "ВАУЧЕР", "КРЕДИТ", "ДРУГО"});
    tables.Put(2, 1, {Ecr("АДМИН"), "9999"});
    tables.Put(2, 2, {Ecr("ИВАН"), "1"});
    tables.Put(2, 3, {Ecr("МАРИЯ"), "2"});
    tables.Put(2, 4, {"Peter", "0042"});
    tables.Put(8, 1, {Ecr("ХРАНИТЕЛНИ СТОКИ"), "1", "0.00", ""});
    tables.Put(8, 2, {Ecr("НАПИТКИ"), "1", "0.00", ""});
    tables.Put(8, 3, {Ecr("ХЛЯБ И ТЕСТЕНИ"), "1", "0.00", ""});
    tables.Put(8, 4, {Ecr("ПЛОДОВЕ"), "2", "0.00", ""});
    tables.Put(8, 5, {Ecr("РАЗНИ"), "1", "1.00", ""});
    PutLines(tables, 13, {"МЛЕЧНИ", "ХЛЕБНИ", "НАПИТКИ", "ПЛОДОВЕ И ЗЕЛЕНЧУЦИ"});
    tables.Put(12, 1, {"1"});
    tables.Put(12, 2, {"2"});
    tables.Put(12, 3, {"5"});
    tables.Put(12, 4, {"100"});
    tables.Put(1, 1, {"1", "0", "1", "0", "0", "0", "1", "0", "0", "0", "0", "0", "0", "0", "0"});
    tables.Put(5, 1, {"10", "0", "1", "0", "1", "0", "0", "0"});
    tables.Put(14, 1,
               {"192.168.001.010", "255.255.255.000", "192.168.001.001", "008.008.008.008",
                "000.000.000.000"});

    PutCatalogue(tables);

    constexpr std::size_t kTaxGroup1 = 34; // ECR register of VAT group 1's amount
    tillora::Fixed sales;
    for (const DemoItem& item : kItems) {
        tables.Put(kItemTable, item.plu,
                   {Ecr(item.name), std::to_string(item.vat), std::string(item.barcode),
                    std::string(item.price), "0", std::to_string(item.department),
                    std::to_string(item.group), ""});
        const Totals sold{Value(item.soldQuantity), Value(item.soldAmount)};
        // Items with no sales amount get no item register and add nothing to any total.
        if (sold.amount == tillora::Fixed())
            continue;
        registers.items[item.plu] = sold;
        // Each sale adds to its department and its stock group: the white bread adds 12 and 14.40
        // to department 3 and to group 2.
        for (auto* totals :
             {&registers.departments[item.department], &registers.stockGroups[item.group]}) {
            totals->quantity = Sum(totals->quantity, sold.quantity);
            totals->amount = Sum(totals->amount, sold.amount);
        }
        // VAT group n's amount sits at ecr index 33 + n, so group 1 uses 34 and group 2 uses 35.
        auto& tax = registers.ecr[kTaxGroup1 + static_cast<std::size_t>(item.vat) - 1];
        tax = Sum(tax, sold.amount);
        // Over the five items that sold: 14.40 + 7.47 + 5.94 + 9.60 + 3.74 = 41.15.
        sales = Sum(sales, sold.amount);
    }

    // Two receipts by operator 2, three by operator 3, all paid in cash.
    const tillora::Fixed first = Value("21.87"); // bread and milk
    // The second operator takes the rest, 41.15 - 21.87 = 19.28, so the two amounts add up to
    // sales.
    const tillora::Fixed second = tillora::Fixed::FromRaw(sales.Raw() - first.Raw());
    auto& ivan = registers.operators[2];
    // The receipt counts 2 and 3 add up to the 5 customers stored in ecr[0].
    ivan[0] = tillora::Fixed::FromInt(2);
    ivan[1] = ivan[16] = first;
    auto& maria = registers.operators[3];
    maria[0] = tillora::Fixed::FromInt(3);
    maria[1] = maria[16] = second;

    auto& ecr = registers.ecr;
    ecr[0] = tillora::Fixed::FromInt(5); // customers
    ecr[1] = sales;                      // sales
    ecr[13] = sales;                     // paid in main currency
    ecr[22] = sales;                     // payment in cash
}

} // namespace ecrsim
