#pragma once
// A page of numbered rows that is all data: its fields, how each field is
// read back from the register, the checks of a row before it is posted, its
// texts and its read and write commands. The operators, departments, stock
// groups, department keys and payments pages are each one TablePageData.
#include "tool/pages/BaseFrame.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace tillora {

// How a field is filled from its field of a row read back.
struct FieldRead {
    enum class As {
        Text,        // the text as it is
        Integer,     // a 32-bit integer, or the fallback
        IntegerText, // the same, stored as its decimal text (leading zeros dropped)
        Int64Text,   // the field's text unless empty or only spaces, else "0"
        Price,       // a price in the page's money format (0 for no number)
    };
    enum class Fallback { Index, IndexPlusOne, Constant };

    As Kind = As::Text;
    Fallback Default = Fallback::Index; // for Integer and IntegerText
    int Constant = 0;
};

// One check of a row before it is posted; the first that fails refuses the
// post with its message.
struct RowCheck {
    enum class Is {
        InRange,        // the field's value lies in Min..Max
        Int32Text,      // the field's text is a 32-bit integer
        Int32TextRange, // ... in Min..Max
        Int64TextRange, // the field's text is a 64-bit integer in Min..Max
    };
    enum class Args { None, Integers, Decimals }; // what the message's "%" take

    const char* Field;
    Is Check;
    std::int64_t Min = std::numeric_limits<std::int64_t>::min();
    std::int64_t Max = std::numeric_limits<std::int64_t>::max();
    const char* Message = "";
    Args Format = Args::None;
};

struct TablePageData {
    std::span<const FieldSpec> Fields;
    std::span<const FieldRead> Reads; // one per field, in field order
    std::span<const RowCheck> Checks;
    const char* KeyField; // the unique index; nullptr: rows stay as added
    const char* ReadAction;
    const char* ReadCaption; // caption and hint
    const char* WriteAction;
    const char* WriteCaption;
    const char* Category; // the actions' tool bar
    bool MenuSeparator;   // between read and write in the command menu
    TableTexts Texts;
    bool EmptyFieldAtEnd = false; // the row text ends with ";;"
    bool WritesFromSecondRow = false;
    const char* PriceField = nullptr;       // a column with the typed-price check
    const char* UnwrittenRowNote = nullptr; // shown on a row the write leaves out
};

class TfrmTablePage : public TfrmBaseFrame {
public:
    TfrmTablePage(TPageHost& host, const PageInfo& info, const TablePageData& data);

    std::string RowNote(int row) const override;
    void CheckInputHasRows(const std::string& fileName) const override;

    void acReadExecute();
    void acWriteExecute();

protected:
    std::string RowText() override;
    void FillRow(const std::string& entry, std::size_t index) override;

private:
    void MemTableBeforePost(tillora::MemTable& table);

    const TablePageData& data_;
};

// The page class of one TablePageData.
template <const TablePageData& Data> class TfrmDataPage : public TfrmTablePage {
public:
    TfrmDataPage(TPageHost& host, const PageInfo& info) : TfrmTablePage(host, info, Data) {}
};

} // namespace tillora
