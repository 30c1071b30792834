#pragma once
// The pages of an ECR table that holds its settings in a single row (Part
// 4.7): the row turned on its side, one grid line per field of the row with
// its function number, description and value. Only the value is edited; the
// read asks nothing and overwrites the values shown, the write asks nothing.
//
// A page of this kind is data: a OneRowPageSpec with its parameter rows
// (description, reserved, allowed values) and its texts.
#include "tool/pages/BaseFrame.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tillora {

inline constexpr const char* kInvalidValueMessage = "Invalid value!";

// One field of the ECR row: FieldNo counts from 1 after the row number.
struct ParamRowSpec {
    int FieldNo;
    const char* Description;
    bool Reserved = false; // sent empty, whatever the row holds
    std::int64_t Min = 0;  // the allowed values; an empty value always passes
    std::int64_t Max = 1;
    // The register's own setting: shown as the register sent it, never
    // changed on the page, and written back as it was read (empty, which the
    // register takes as "keep yours", when it was not read).
    bool Kept = false;
};

struct OneRowPageSpec {
    std::span<const ParamRowSpec> Rows;
    int DescriptionWidth;
    const char* ReadCaption; // progress text, and caption and hint of acRead
    const char* WriteCaption;
    bool Placeholders = false; // rows without function numbers, and so unchecked
};

class TfrmFrameOneRowTable : public TfrmBaseFrame {
public:
    // The base page: four placeholder rows "Field 1", any value allowed.
    TfrmFrameOneRowTable(TPageHost& host, const PageInfo& info);

    PageLayout Layout() const override { return PageLayout::Record; }
    void ClearTable() override; // ResetRows
    void SetupForModel(int lineWidth) override;

    // Adds the page's parameter rows with AddParamRow.
    virtual void FillRows();
    virtual std::string ReadCaption() const;
    virtual std::string WriteCaption() const;

    // Appends and posts a row with an empty value; FunctionNo 0 stays empty.
    void AddParamRow(int fieldNo, const std::string& description, int functionNo, bool reserved);
    // Empties the table, fills the page's rows and goes to the first.
    void ResetRows();
    // "1;" and the value of every row in FieldNo order (empty when the value
    // is empty or the row reserved, or the row is kept and its value was not
    // read from the register), each followed by ";".
    std::string BuildRowText();
    // A kept row tells where its value comes from.
    std::string RowNote(int row) const override;
    bool RowReadOnly(int row) const override { return KeptRow(row) != nullptr; }
    std::string CellHint(int row, int field) const override;

    void acReadExecute();
    void acWriteExecute();

    // The parameter row of a function number, or null.
    const ParamRowSpec* ParamRow(std::int64_t functionNo) const;
    // Raises kInvalidValueMessage when `row` does not allow `value`.
    static void CheckValue(const ParamRowSpec& row, const Value& value);
    // Raises the refusal of any change to a row the register keeps as its own.
    [[noreturn]] static void RefuseKept(const ParamRowSpec& row);
    // The value of the row with this function number (it must exist), and
    // the same row changed and posted (the page's check may refuse it; the
    // row then stays in edit). A kept row is refused.
    Value ValueOf(std::int64_t functionNo);
    void SetValue(std::int64_t functionNo, const Value& value);

    // Numbered settings: the function numbers; a value is a whole number or
    // empty.
    bool HasSettings() const override { return !data_.Placeholders; }
    std::string SettingName(std::int64_t number) const override;
    void CheckSetting(std::int64_t number, const std::string& text) const override;
    std::string SettingText(std::int64_t number) override;
    void SetSetting(std::int64_t number, const std::string& text) override;

protected:
    TfrmFrameOneRowTable(TPageHost& host, const PageInfo& info, const OneRowPageSpec& data);

    // The answer for row 1 fills the values in FieldNo order.
    void FillOneRow(const std::string& entry) override;

private:
    void MemTableBeforePost(tillora::MemTable& table);
    bool LocateFunction(std::int64_t functionNo);
    const ParamRowSpec* ParamRowAt(int row) const;          // by table row; null for none
    const ParamRowSpec* KeptRow(int row) const;             // by table row; null when not kept
    const ParamRowSpec& Setting(std::int64_t number) const; // raises for none
    // The value `text` gives the setting; raises what refuses it.
    Value SettingValue(std::int64_t number, const std::string& text) const;

    const OneRowPageSpec& data_;
    bool reading_ = false; // FillOneRow is taking the register's row
};

} // namespace tillora
