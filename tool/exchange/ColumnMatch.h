#pragma once
// Which column of a price list fills which field of a page: by the header's
// text, without regard to case, spaces or punctuation, against the field's
// name, its grid title and the common names shops use (code, article,
// description, EAN, ..., and their Bulgarian, Russian and Ukrainian forms:
// Код, Артикул, Наименование, Цена, ДДС, ...), or as the user maps them
// ("PLU=Code,Prc=Price").
#include "tool/data/MemTable.h"
#include "tool/pages/PageDescription.h"

#include <string>
#include <string_view>
#include <vector>

namespace tillora {

struct ColumnMapping {
    std::vector<int> FieldOfColumn; // per header column: the field, -1 for none
    std::vector<int> ColumnOfField; // per field: the header column, -1 for none
    int KeyField = 0;               // the field every row must give
};

// The header's text reduced for matching: lower case, "_", "-", ".", "/",
// "#" and runs of spaces as one space, trimmed.
std::string NormalHeader(std::string_view utf8);

// Whether a field holds a number written as text (a price), so that a
// decimal comma is taken and a spreadsheet gets a number.
bool IsNumberText(std::string_view fieldName);

// Whether a field holds a barcode, whose digits a spreadsheet may have cut.
bool IsBarcodeText(std::string_view fieldName);

// `map` is the --map text: FIELD=HEADER pairs separated by ",". Raises
// tillora::Error for a field the page lacks, a header the sheet lacks, or
// when no column gives the key field.
ColumnMapping MatchColumns(const MemTable& table, const std::vector<ColumnDef>& columns,
                           const std::vector<std::string>& header, std::string_view map = {});

// Moves field `field` to column `column` (-1: no column), taking it from
// the field that had it.
void MapColumn(ColumnMapping& mapping, int field, int column);

// "PLU <- Code, Name <- Description" for the user; unused columns after.
std::string DescribeMapping(const MemTable& table, const ColumnMapping& mapping,
                            const std::vector<std::string>& header);

} // namespace tillora
