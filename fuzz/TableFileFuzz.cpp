// Table files as a user may hand them over: reading must refuse or take them,
// and what it took must save and read back the same.
#include "fuzz/FuzzTarget.h"
#include "tool/data/Error.h"
#include "tool/data/MemTable.h"
#include "tool/data/TableFile.h"

#include <cstdlib>
#include <string>

namespace {
void DefineFields(tillora::MemTable& table) {
    using tillora::FieldType;
    table.AddField("PLU", FieldType::LargeInt);
    table.AddField("Name", FieldType::String, 22);
    table.AddField("VAT", FieldType::Integer);
    table.AddField("Prc", FieldType::Currency);
    table.AddField("Weight", FieldType::Boolean);
    table.SetKeyField("PLU");
    table.Open();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tillora;
    MemTable table;
    DefineFields(table);
    try {
        TableFile::Read(table, std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Error&) {
        return 0;
    }
    const std::string saved = TableFile::Write(table);
    MemTable again;
    DefineFields(again);
    TableFile::Read(again, saved);
    if (TableFile::Write(again) != saved)
        std::abort();
    return 0;
}
