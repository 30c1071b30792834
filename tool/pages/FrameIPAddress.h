#pragma once
// The IP configuration page: row 1 of ECR table 14, five addresses in masked
// texts of 15 characters ("192.168.001.010", blanks as spaces). It is a
// one-row record: read, write, its table file, backup and comparison are the
// base page's; what is its own is the mask every text is fitted into, the
// group rule checked before a write, and the warning a write asks.
#include "tool/pages/BaseFrame.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tillora {

class TfrmFrameIpAddress : public TfrmBaseFrame {
public:
    static constexpr std::size_t kAddressCount = 5;
    // The edit mask "999.999.999.999;1; ": four groups of three positions
    // (a digit or blank), fixed dots.
    static constexpr std::size_t kMaskLength = 15;
    static constexpr const char* kInitialText = "0  .0  .0  .0  ";
    static constexpr const char* kWriteQuestion =
        "After changing the settings cash register will have to reboot\r\nand change the IP "
        "address to connect to the cash register of Tillora! +\r\nAre you sure ?";

    // One of the five fields, top to bottom; field 2 to 6 of the ECR row.
    struct AddressField {
        const char* FieldName; // of MemTable and the table file
        const char* Caption;   // "IPAddress:", ...
    };
    static const std::array<AddressField, kAddressCount> kAddressFields;

    TfrmFrameIpAddress(TPageHost& host, const PageInfo& info);

    PageLayout Layout() const override { return PageLayout::Form; }
    void ClearTable() override; // the initial texts
    void SetupForModel(int lineWidth) override;
    // A table file of one row, or the five-line text older backups kept.
    void LoadInputFile(const std::string& fileName) override;
    std::string InputSummary() const override;

    void acReadIPExecute();
    // Refuses a group above 255 before its question; then asks and writes.
    void acWriteIPExecute();

    // Sets the five texts in this order, each fitted into the mask.
    void ShowIpSettings(std::string_view address, std::string_view mask, std::string_view gateway,
                        std::string_view dns, std::string_view secDns);
    std::string Address(std::size_t field) const;
    void SetAddress(std::size_t field, std::string_view text);

    // A text as the mask holds it, group by group between its dots (missing
    // groups blank, groups after the fourth dropped): 1 to 3 digits get
    // leading zeros ("10.0.0.1" -> "010.000.000.001"); any other group keeps
    // its first three characters, a character that is no digit a blank (so
    // "0  " stays "0  ").
    static std::string FitToMask(std::string_view text);
    // Raises an error naming the field (its caption) when a group of the
    // masked `text` is above 255.
    static void CheckAddress(const AddressField& field, std::string_view text);

    // Numbered settings: the five addresses, 1 to 5.
    bool HasSettings() const override { return true; }
    std::string SettingName(std::int64_t number) const override;
    void CheckSetting(std::int64_t number, const std::string& text) const override;
    std::string SettingText(std::int64_t number) override;
    void SetSetting(std::int64_t number, const std::string& text) override;

private:
    void MemTableBeforePost(tillora::MemTable& table);
    // The one row, with the initial texts.
    void ResetRow();
    const AddressField& FieldOf(std::int64_t number) const;
    std::string NoRowMessage() const override;
};

} // namespace tillora
