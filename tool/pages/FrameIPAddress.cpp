/*
 * Holds the ECR's IP settings as one editable row of five addresses, each kept as four
 * three-character digit groups joined by dots. FitToMask brings any text into that mask and
 * CheckAddress refuses a group above 255; posting the row masks every address, and writing checks
 * them all before anything is sent. Files load either as a one-row table or as five address lines.
 * The settings, numbered 1 to 5, give access to the five addresses by number.
 */
#include "tool/pages/FrameIPAddress.h"

#include "common/Cp1251.h"
#include "tool/data/Error.h"
#include "tool/data/TableFile.h"
#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"

#include <QFile>
#include <fmt/format.h>

#include <vector>

namespace tillora {

namespace {

constexpr const char* kReadCaption = "Read IP settings";
constexpr const char* kWriteCaption = "Write of IP settings in ECR";
// Four groups of three plus three dots make 15 characters, the size of each address field.
constexpr std::size_t kGroupWidth = 3;
constexpr std::size_t kGroups = 4;
constexpr int kRowField = 0; // the row number; the addresses follow it

// Addresses must follow Row in the same order as kAddressFields, because AddressFieldIndex adds
// one to an address index.
const FieldSpec kFields[] = {
    {.Name = "Row", .Type = FieldType::Integer, .Flags = kNoColumn},
    {.Name = "IPAddress", .Type = FieldType::String, .Size = 15, .Title = "IPAddress:"},
    {.Name = "SubnetMask", .Type = FieldType::String, .Size = 15, .Title = "Subnet mask:"},
    {.Name = "Gateway", .Type = FieldType::String, .Size = 15, .Title = "Default Gateway:"},
    {.Name = "DNS", .Type = FieldType::String, .Size = 15, .Title = "Preferred DNS:"},
    {.Name = "SecDNS", .Type = FieldType::String, .Size = 15, .Title = "Alternative DNS:"},
};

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
    // "7" becomes "007"; "12a" is not all digits and becomes "12 "; "1234" is too long and becomes
    // "123"; an empty group becomes three blanks.
    const bool digits = !group.empty() && group.size() <= kGroupWidth &&
                        group.find_first_not_of("0123456789") == std::string_view::npos;
    if (digits)
        return std::string(kGroupWidth - group.size(), '0') + std::string(group);
    std::string fitted;
    for (std::size_t i = 0; i < kGroupWidth; ++i)
        fitted += i < group.size() && IsDigit(group[i]) ? group[i] : ' ';
    return fitted;
}

int AddressFieldIndex(std::size_t field) {
    return static_cast<int>(field) + 1;
}

// The five addresses one a line, as older backups kept them: a file whose
// first line has no field separator.
bool IsAddressLines(const QByteArray& bytes) {
    return !bytes.left(bytes.indexOf('\n')).contains(kFieldSep);
}

} // namespace

const std::array<TfrmFrameIpAddress::AddressField, TfrmFrameIpAddress::kAddressCount>
    TfrmFrameIpAddress::kAddressFields{{
        {"IPAddress", "IPAddress:"},
        {"SubnetMask", "Subnet mask:"},
        {"Gateway", "Default Gateway:"},
        {"DNS", "Preferred DNS:"},
        {"SecDNS", "Alternative DNS:"},
    }};

// AfterOpen is hooked before Open, so opening the table creates the single row. Rows can only be
// edited, never appended or deleted, keeping the row count at one.
TfrmFrameIpAddress::TfrmFrameIpAddress(TPageHost& host, const PageInfo& info)
    : TfrmBaseFrame(host, info) {
    BuildFields(kFields);
    MemTable.SetKeyField("Row");
    MemTable.BeforePost = [this](tillora::MemTable& table) { MemTableBeforePost(table); };
    MemTable.AfterOpen = [this](tillora::MemTable&) { ResetRow(); };
    permissions_ = {.Append = false, .Edit = true, .Delete = false};
    AddActions<TfrmFrameIpAddress>(kActions);
    MemTable.Open();
}

// A pending edit is cancelled before the table is emptied, and the new row gets number 1 and the
// initial text in every address.
void TfrmFrameIpAddress::ResetRow() {
    if (!MemTable.Active())
        return;
    if (MemTable.Editing())
        MemTable.Cancel();
    MemTable.EmptyTable();
    AppendRow([this] {
        MemTable.Fields(kRowField).SetAsInteger(1);
        for (std::size_t i = 0; i < kAddressCount; ++i)
            MemTable.Fields(AddressFieldIndex(i)).SetText(kInitialText);
    });
}

void TfrmFrameIpAddress::ClearTable() {
    ResetRow();
}

// Every text goes into the mask, and the row is always row 1.
void TfrmFrameIpAddress::MemTableBeforePost(tillora::MemTable& table) {
    table.Fields(kRowField).SetAsInteger(1);
    for (std::size_t i = 0; i < kAddressCount; ++i) {
        Field field = table.Fields(AddressFieldIndex(i));
        field.SetText(FitToMask(field.AsText()));
    }
}

// The line width does not matter here; only the action captions and hints are reset.
void TfrmFrameIpAddress::SetupForModel(int /*lineWidth*/) {
    for (auto [name, caption] :
         {std::pair{"acReadIP", kReadCaption}, std::pair{"acWriteIP", kWriteCaption}}) {
        PageAction& action = ActionByName(name);
        action.Caption = caption;
        action.Hint = caption;
    }
    DescriptionChanged();
}

void TfrmFrameIpAddress::LoadInputFile(const std::string& fileName) {
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(
            fmt::format("Cannot open file \"{}\". {}", fileName, file.errorString().toStdString()));
    const QByteArray bytes = file.read(TableFile::kMaxFileSize + 1);
    // Table files go through the base loader but must end as exactly one row, otherwise the row is
    // reset and the error gives the count found.
    if (!IsAddressLines(bytes)) {
        TfrmBaseFrame::LoadInputFile(fileName);
        if (MemTable.RecordCount() != 1) {
            const int rows = MemTable.RecordCount();
            ResetRow();
            throw Error(
                fmt::format("{} holds {} rows; the IP settings are one row.", fileName, rows));
        }
        return;
    }
    const QList<QByteArray> lines = bytes.split('\n');
    try {
        // Only the first five lines are used; fewer is an error, extra lines are ignored.
        if (lines.size() < static_cast<qsizetype>(kAddressCount))
            throw Error("The IP settings file does not hold five addresses");
        std::array<std::string, kAddressCount> texts;
        // All five addresses are masked and checked before any is shown, so one bad address leaves
        // the row unchanged.
        for (std::size_t i = 0; i < kAddressCount; ++i) {
            texts[i] = FitToMask(lines[static_cast<qsizetype>(i)].trimmed().toStdString());
            CheckAddress(kAddressFields[i], texts[i]);
        }
        ShowIpSettings(texts[0], texts[1], texts[2], texts[3], texts[4]);
    } catch (const Error& e) {
        // Prefixes any error with the file name.
        throw Error(fmt::format("{}: {}", fileName, e.what()));
    }
    MemTable.SetTag(0);
}

std::string TfrmFrameIpAddress::InputSummary() const {
    std::string text;
    // Each caption is padded to 17 characters and the address converted from CP1251 to UTF-8.
    for (std::size_t i = 0; i < kAddressCount; ++i)
        text += fmt::format("{:<17}{}\n", kAddressFields[i].Caption,
                            cp1251::ToUtf8(MemTable.RowValue(0, AddressFieldIndex(i)).AsText()));
    return text;
}

std::string TfrmFrameIpAddress::NoRowMessage() const {
    return fmt::format("The ECR sent no row 1 of table {}; the addresses are unchanged.",
                       TableNumber());
}

void TfrmFrameIpAddress::acReadIPExecute() {
    // Reading asks no confirmation and completes by parsing one row.
    RunCommand({.Operation = OperationClassOf<TReadAllRecInTable>,
                .Kind = OperationKind::Read,
                .Completes = Completion::ParseOneRow,
                .AskWhen = PageCommand::Ask::Never,
                .ProgressText = kReadCaption});
}

void TfrmFrameIpAddress::acWriteIPExecute() {
    // A pending edit is posted first, so the checks and the write see it; a failed check throws
    // before anything is sent.
    if (MemTable.Editing())
        MemTable.Post();
    for (std::size_t i = 0; i < kAddressCount; ++i)
        CheckAddress(kAddressFields[i], Address(i));
    WriteAllCommand({.ReadQuestion = nullptr,
                     .ReadProgress = kReadCaption,
                     .WriteQuestion = kWriteQuestion,
                     .WriteProgress = kWriteCaption});
}

void TfrmFrameIpAddress::ShowIpSettings(std::string_view address, std::string_view mask,
                                        std::string_view gateway, std::string_view dns,
                                        std::string_view secDns) {
    MemTable.First();
    // Fills the five address fields in order, from the first row.
    EditRow([&] {
        std::size_t i = 0;
        for (std::string_view text : {address, mask, gateway, dns, secDns})
            MemTable.Fields(AddressFieldIndex(i++)).SetText(std::string(text));
    });
}

std::string TfrmFrameIpAddress::Address(std::size_t field) const {
    if (field >= kAddressCount)
        throw Error(fmt::format("The IP page has no address {}", field));
    // Reads row 0 directly, without moving the current row.
    return MemTable.RowValue(0, AddressFieldIndex(field)).AsText();
}

void TfrmFrameIpAddress::SetAddress(std::size_t field, std::string_view text) {
    if (field >= kAddressCount)
        throw Error(fmt::format("The IP page has no address {}", field));
    MemTable.First();
    EditRow([&] { MemTable.Fields(AddressFieldIndex(field)).SetText(std::string(text)); });
}

const TfrmFrameIpAddress::AddressField& TfrmFrameIpAddress::FieldOf(std::int64_t number) const {
    // Settings are numbered from 1: number 3 is Default Gateway, and 0 or 6 is an error.
    if (number < 1 || number > static_cast<std::int64_t>(kAddressCount))
        throw Error(fmt::format("The page \"{}\" has no function {}.", Info().ShortName, number));
    return kAddressFields[static_cast<std::size_t>(number - 1)];
}

std::string TfrmFrameIpAddress::SettingName(std::int64_t number) const {
    return FieldOf(number).Caption;
}

void TfrmFrameIpAddress::CheckSetting(std::int64_t number, const std::string& text) const {
    // The text is masked before the check, as it will be stored.
    CheckAddress(FieldOf(number), FitToMask(text));
}

std::string TfrmFrameIpAddress::SettingText(std::int64_t number) {
    // Called only for its range check.
    FieldOf(number);
    return Address(static_cast<std::size_t>(number - 1));
}

void TfrmFrameIpAddress::SetSetting(std::int64_t number, const std::string& text) {
    CheckSetting(number, text);
    // The text is stored as given; MemTableBeforePost fits it to the mask when the row is posted.
    SetAddress(static_cast<std::size_t>(number - 1), text);
}

// Always four groups: "10.0.5" becomes "010.000.005.   ", and in "1.2.3.4.5" everything after the
// fourth group is dropped.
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
        // Group g starts at g * 4. Blanks are skipped, so "2 5" counts as 25; a group without
        // digits passes, and a shorter text ends the check.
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
