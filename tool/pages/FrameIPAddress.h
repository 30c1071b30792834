#pragma once
// The IP configuration page: the five addresses of row 1 of ECR
// table 14 in masked texts of 15 characters ("192.168.001.010", blanks as
// spaces), read from the ECR and written back after a warning. The page
// holds the texts; the window's form and tillora-cli show and change them.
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
        const char* EditName; // eIPAddress, ...
        const char* LabelName;
        const char* Caption; // "IPAddress:", ...
    };
    static const std::array<AddressField, kAddressCount> kAddressFields;

    explicit TfrmFrameIpAddress(TPageHost& host);

    static std::string PageTitle();
    std::string Title() const override { return PageTitle(); }
    int TableNumber() const override;
    PageLayout Layout() const override { return PageLayout::Form; }
    bool HasTableFile() const override { return false; }
    void SetupForModel(int lineWidth) override;
    // After a read, and after a write (which leaves its own row text in
    // Rows): the row's fields 2 to 6 into the five fields.
    void OperationDone() override;

    void acReadIPExecute();
    // Refuses a group above 255 before its question; then asks and writes.
    void acWriteIPExecute();

    // Sets the five texts in this order, each fitted into the mask.
    void ShowIpSettings(std::string_view address, std::string_view mask, std::string_view gateway,
                        std::string_view dns, std::string_view secDns);
    const std::string& Address(std::size_t field) const { return addresses_.at(field); }
    void SetAddress(std::size_t field, std::string_view text);
    // Told after the page changed its texts (not after SetAddress).
    std::function<void()> OnAddressesChanged;

    // A text as the mask holds it, group by group between its dots (missing
    // groups blank, groups after the fourth dropped): 1 to 3 digits get
    // leading zeros ("10.0.0.1" -> "010.000.000.001"); any other group keeps
    // its first three characters, a character that is no digit a blank (so
    // "0  " stays "0  ").
    static std::string FitToMask(std::string_view text);
    // Raises an error naming the field (its caption) when a group of the
    // masked `text` is above 255.
    static void CheckAddress(const AddressField& field, std::string_view text);

private:
    std::array<std::string, kAddressCount> addresses_;
};

} // namespace tillora
