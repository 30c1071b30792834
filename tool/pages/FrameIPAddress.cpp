#include "tool/pages/FrameIPAddress.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"
#include "tool/pages/PageClass.h"

#include <fmt/format.h>

#include <vector>

namespace tillora {

namespace {

constexpr const char* kReadCaption = "Read IP settings";
constexpr const char* kWriteCaption = "Write of IP settings in ECR";
constexpr std::size_t kGroupWidth = 3;
constexpr std::size_t kGroups = 4;

const ActionSpec<TfrmFrameIpAddress> kActions[] = {
    {ActionRole::ReadAll, "acReadIP", kReadCaption, &TfrmFrameIpAddress::acReadIPExecute,
     kBarAndMenu, "ToolBar20"},
    {ActionRole::WriteAll, "acWriteIP", kWriteCaption, &TfrmFrameIpAddress::acWriteIPExecute,
     kBarAndMenu | kMenuSeparator, "ToolBar20"},
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One group of the mask: 1 to 3 digits get leading zeros; anything else
// keeps its first three characters, a character that is no digit a blank.
std::string FitGroup(std::string_view group) {
    const bool digits = !group.empty() && group.size() <= kGroupWidth &&
                        group.find_first_not_of("0123456789") == std::string_view::npos;
    if (digits)
        return std::string(kGroupWidth - group.size(), '0') + std::string(group);
    std::string fitted;
    for (std::size_t i = 0; i < kGroupWidth; ++i)
        fitted += i < group.size() && IsDigit(group[i]) ? group[i] : ' ';
    return fitted;
}

} // namespace

const std::array<TfrmFrameIpAddress::AddressField, TfrmFrameIpAddress::kAddressCount>
    TfrmFrameIpAddress::kAddressFields{{
        {"eIPAddress", "Label9", "IPAddress:"},
        {"eSubnetmask", "Label10", "Subnet mask:"},
        {"eGateway", "Label11", "Default Gateway:"},
        {"eDNS", "Label12", "Preferred DNS:"},
        {"eSecDNS", "Label13", "Alternative DNS:"},
    }};

TfrmFrameIpAddress::TfrmFrameIpAddress(TPageHost& host) : TfrmBaseFrame(host) {
    addresses_.fill(kInitialText);
    // The table holds nothing the page uses; the grid is not shown.
    permissions_ = {.Append = false, .Edit = false, .Delete = false};
    AddActions<TfrmFrameIpAddress>(kActions);
    MemTable.Open();
}

std::string TfrmFrameIpAddress::PageTitle() {
    return std::string(PageInfoOf("TfrmFrameIpAddress").Title);
}

int TfrmFrameIpAddress::TableNumber() const {
    return PageInfoOf("TfrmFrameIpAddress").TableNumber;
}

void TfrmFrameIpAddress::SetupForModel(int /*lineWidth*/) {
    for (auto [name, caption] :
         {std::pair{"acReadIP", kReadCaption}, std::pair{"acWriteIP", kWriteCaption}}) {
        PageAction& action = ActionByName(name);
        action.Caption = caption;
        action.Hint = caption;
    }
    DescriptionChanged();
}

void TfrmFrameIpAddress::OperationDone() {
    if (OperationKind == kOperationRead && Rows) {
        if (Rows->empty() || IsEndOfTable(Rows->front()))
            throw Error(fmt::format(
                "The ECR sent no row 1 of table {}; the addresses are unchanged.", TableNumber()));
        const std::string entry = Rows->front().substr(0, kMaxRowText);
        ShowIpSettings(GetField(entry, 2), GetField(entry, 3), GetField(entry, 4),
                       GetField(entry, 5), GetField(entry, 6));
    }
    TfrmBaseFrame::OperationDone();
}

void TfrmFrameIpAddress::acReadIPExecute() {
    RunCommand({.Operation = OperationClassOf<TReadAllRecInTable>,
                .Kind = kOperationRead,
                .AskWhen = PageCommand::Ask::Never,
                .ProgressText = kReadCaption});
}

void TfrmFrameIpAddress::acWriteIPExecute() {
    for (std::size_t i = 0; i < kAddressCount; ++i)
        CheckAddress(kAddressFields[i], addresses_[i]);
    // Kind 0: the row written comes back through OperationDone into the fields.
    RunCommand({.Operation = OperationClassOf<TWriteAllRecInTable>,
                .Kind = kOperationRead,
                .Question = kWriteQuestion,
                .AskWhen = PageCommand::Ask::Always,
                .ProgressText = kWriteCaption},
               [this](std::vector<std::string>& rows) {
                   std::string text = "1";
                   text += kFieldSep;
                   for (const std::string& address : addresses_) {
                       text += address;
                       text += kFieldSep;
                   }
                   rows.push_back(std::move(text));
               });
}

void TfrmFrameIpAddress::ShowIpSettings(std::string_view address, std::string_view mask,
                                        std::string_view gateway, std::string_view dns,
                                        std::string_view secDns) {
    std::size_t i = 0;
    for (std::string_view text : {address, mask, gateway, dns, secDns})
        addresses_[i++] = FitToMask(text);
    if (OnAddressesChanged)
        OnAddressesChanged();
}

void TfrmFrameIpAddress::SetAddress(std::size_t field, std::string_view text) {
    addresses_.at(field) = FitToMask(text);
}

std::string TfrmFrameIpAddress::FitToMask(std::string_view text) {
    std::string masked;
    for (std::size_t g = 0; g < kGroups; ++g) {
        const std::size_t dot = text.find('.');
        if (g > 0)
            masked += '.';
        masked += FitGroup(text.substr(0, dot));
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return masked;
}

void TfrmFrameIpAddress::CheckAddress(const AddressField& field, std::string_view text) {
    for (std::size_t g = 0; g < kGroups; ++g) {
        const std::size_t at = g * (kGroupWidth + 1);
        if (at >= text.size())
            break;
        std::string digits;
        for (char c : text.substr(at, kGroupWidth))
            if (IsDigit(c))
                digits += c;
        if (!digits.empty() && std::stoi(digits) > 255)
            throw Error(fmt::format(
                "{} the group {} of \"{}\" is above 255: the ECR could not be reached at such an "
                "address after its restart. Nothing has been sent.",
                field.Caption, digits, text));
    }
}

} // namespace tillora
