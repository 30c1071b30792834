/*
 * Builds a page with four fields keyed on Id, where Note is hidden and Price shows two decimals.
 * Two checks hook into it: posting a row with an empty name throws, and typing a name with '#'
 * throws. It has two actions: acRecord stores the current selection in Seen, and acFail always
 * throws. Tests fill the table with Add, and can switch the TableFile answer and the row
 * permissions.
 */
#pragma once
// A small page for the view tests: a keyed table with a text, a price and a
// hidden note, a check of typed text, a validation that refuses an empty
// name, and one action that records the selection it sees.
#include "tests/support/ScriptedHost.h"
#include "tool/data/Error.h"
#include "tool/operations/EcrCommThread.h"
#include "tool/pages/BaseFrame.h"
#include "tool/shell/Settings.h"

#include <string>
#include <vector>

namespace tillora::test {

inline constexpr const char* kEmptyNameMessage = "The name must not be empty";
inline constexpr const char* kHashMessage = "No # in names";

inline constexpr PageInfo kTestPageInfo{"test", "Test page", -1};

class TestPage final : public TfrmBaseFrame {
public:
    explicit TestPage(TPageHost& host, bool multiSelect = true)
        : TfrmBaseFrame(host, kTestPageInfo) {
        static const FieldSpec kFields[] = {
            {.Name = "Id", .Title = "No.", .Width = 40, .Alignment = ColumnAlignment::Right},
            {.Name = "Name", .Type = FieldType::String, .Size = 10, .Title = "Name", .Width = 120},
            {.Name = "Price",
             .Type = FieldType::Currency,
             .Title = "Price",
             .Width = 70,
             .Alignment = ColumnAlignment::Right,
             .DisplayFormat = "0.00"},
            {.Name = "Note",
             .Type = FieldType::String,
             .Size = 20,
             .Title = "Note",
             .Width = 50,
             .Flags = kHidden},
        };
        BuildFields(kFields);
        MemTable.SetKeyField("Id");
        // The check runs at each post, so Add with an empty name throws and the row is not stored.
        MemTable.BeforePost = [](tillora::MemTable& table) {
            if (table.FieldByName("Name").AsText().empty())
                throw Error(kEmptyNameMessage);
        };
        ColumnByField("Name").CheckTypedText = [](const std::string& text) {
            if (text.find('#') != std::string::npos)
                throw Error(kHashMessage);
        };
        PageAction record;
        record.Name = "acRecord";
        record.Caption = "Record";
        // The action captures the page, so it must not run after the page is destroyed.
        record.Handler = [this] { Seen = Selection(); };
        PageAction failing;
        failing.Name = "acFail";
        failing.Caption = "Fail";
        failing.Hint = "Always fails";
        failing.SeparatorBefore = true;
        failing.ToolBarGroup = "Other";
        failing.Handler = [] { throw Error("The command failed"); };
        actions_ = {record, failing};
        multiSelect_ = multiSelect;
        MemTable.Open();
    }

    // Appends and posts one row.
    void SetPermissions(RowPermissions permissions) {
        // Calls DescriptionChanged so that anything drawn from the page's description can pick up
        // the new permissions.
        permissions_ = permissions;
        DescriptionChanged();
    }

    // The price is empty unless one is given.
    void Add(int id, const std::string& name, const std::string& price = "") {
        MemTable.Append();
        MemTable.FieldByName("Id").SetAsInteger(id);
        MemTable.FieldByName("Name").SetText(name);
        MemTable.FieldByName("Price").SetText(price);
        MemTable.Post();
    }

    bool HasTableFile() const override { return TableFile; }

    std::vector<Bookmark> Seen;
    bool TableFile = true;
};

} // namespace tillora::test
