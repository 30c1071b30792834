#include "tool/pages/FrameLogoPlus.h"

#include "tool/data/Error.h"
#include "tool/link/Fields.h"
#include "tool/operations/TableOperations.h"

#include <QImageWriter>
#include <QString>
#include <fmt/format.h>

namespace tillora {

namespace {

constexpr const char* kWriteCaption = "Write logo into ECR";
constexpr const char* kNoLogo = "Моля заредете лого!";
constexpr const char* kTooManyBlackDots =
    "Прекалено много черни точки! Възможен е проблем при печат на логото.";
constexpr const char* kPictureFilter =
    "Pictures|*.bmp;*.BMP;*.dib;*.png;*.PNG;*.jpg;*.JPG;*.jpeg;*.gif;*.GIF|"
    "Bitmaps|*.bmp;*.BMP;*.dib|All files|*";

constexpr const char* kHeaderStart = "303030303030";
constexpr std::size_t kHeaderFill = 80; // "F" digits after the height

// The grid and its table stay empty: the file commands see an empty table.
const FieldSpec kFields[] = {
    {.Name = "Number",
     .Type = FieldType::Integer,
     .Title = "Number",
     .Alignment = ColumnAlignment::Right},
    {.Name = "Name", .Type = FieldType::String, .Size = 10, .Title = "Name", .Width = 110},
    {.Name = "Password",
     .Type = FieldType::Integer,
     .Title = "Password",
     .Alignment = ColumnAlignment::Right},
};

using Page = TfrmFrameLogo_QX_700_Plus;

// The command menu: "Read logo from ECR" (never enabled), a separator, the
// write. The tool bar: the write, a separator, "Load logo from file".
const ActionSpec<Page> kActions[] = {
    {ActionRole::Other, "acReadOperators", "Read logo from ECR", nullptr, kMenu, "Logo", "",
     "tillora-read-all"},
    {ActionRole::WriteAll, "acWriteOperators", kWriteCaption, &Page::acWriteOperatorsExecute,
     kBarAndMenu | kMenuSeparator, "Logo"},
    {ActionRole::Other, "ToolButton7", "Load logo from file", &Page::ToolButton7Click,
     kToolBar | kBarSeparator, "Logo", "", "insert-image"},
};

const PageCommand kWriteCommand{.Operation = OperationClassOf<TWriteAllRecInTable>,
                                .Kind = OperationKind::Write,
                                .Question = "Write logo list to ECR\r\nAre you sure ?",
                                .AskWhen = PageCommand::Ask::Always,
                                .ProgressText = "Write logo into ECR %d"};

} // namespace

TfrmFrameLogo_QX_700_Plus::TfrmFrameLogo_QX_700_Plus(TPageHost& host, const PageInfo& info)
    : TfrmBaseFrame(host, info) {
    BuildFields(kFields);
    MemTable.SetKeyField("Number");
    AddActions<Page>(kActions);
    ActionByName("acReadOperators").Enabled = false;
    // The grid is hidden: its table takes no rows from the navigator.
    permissions_ = RowPermissions{.Append = false, .Edit = false, .Delete = false};
    MaxBlackChar = DefaultInteger(SettingId::MaxBlackChar);
}

void TfrmFrameLogo_QX_700_Plus::SetupForModel(int /*lineWidth*/) {
    PageAction& write = ActionByName("acWriteOperators");
    write.Caption = kWriteCaption;
    write.Hint = kWriteCaption;
    // Written back at once, so that the key is in the settings file for
    // whoever wants to change it.
    MaxBlackChar = Host().MainSettings().MaxBlackChar;
    try {
        Host().StorePageSetting(SettingId::MaxBlackChar, MaxBlackChar);
    } catch (const Error& e) {
        // A settings file that cannot be written is told, and the page
        // (and the pages built after it) still work.
        Host().MsgBox(MsgBoxRequest{e.what(), mkError, kMbOk, {}, 0});
    }
    DescriptionChanged();
}

std::string TfrmFrameLogo_QX_700_Plus::HeaderRow(int height) {
    return kHeaderStart + fmt::format("{:04X}", height) + std::string(kHeaderFill, 'F');
}

void TfrmFrameLogo_QX_700_Plus::ToolButton7Click() {
    const std::optional<std::string> file =
        Host().ChooseFile("Load logo from file", kPictureFilter);
    if (!file)
        return;
    LogoFileName = *file;
    LoadLogo(LogoFileName);
}

void TfrmFrameLogo_QX_700_Plus::SetPicture(TLogoImage picture) {
    img_ = std::move(picture);
    if (OnPictureChanged)
        OnPictureChanged();
}

void TfrmFrameLogo_QX_700_Plus::LoadLogo(const std::string& fileName) {
    SetPicture(TLogoImage());
    SetPicture(TLogoImage::FromFile(fileName));
    const std::vector<std::string> rows = img_.HexRows();
    if (TLogoImage::FirstTooBlackRow(rows, MaxBlackChar))
        Host().MsgBox(MsgBoxRequest{kTooManyBlackDots, mkWarning, kMbOk, {}, 0});
    if (Rows)
        for (std::size_t i = 0; i < rows.size(); ++i)
            Rows->push_back(std::to_string(i + 2) + kFieldSep + rows[i] + kFieldSep);
}

void TfrmFrameLogo_QX_700_Plus::acWriteOperatorsExecute() {
    if (img_.IsEmpty())
        throw Error(kNoLogo);
    // The file is read anew: what is written is what the file holds now, and
    // the picture shown follows it.
    RunCommand(kWriteCommand, [this](std::vector<std::string>& rows) {
        LoadLogo(LogoFileName);
        rows.insert(rows.begin(),
                    "1" + std::string(1, kFieldSep) + HeaderRow(img_.Height()) + kFieldSep);
    });
}

void TfrmFrameLogo_QX_700_Plus::LoadInputFile(const std::string& fileName) {
    LogoFileName = fileName;
    LoadLogo(LogoFileName);
}

std::string TfrmFrameLogo_QX_700_Plus::InputSummary() const {
    if (img_.IsEmpty())
        return {};
    return fmt::format("Picture: {} x {}\nPrinted: {} x {}\nRows: {}\n", img_.LoadedSize().width(),
                       img_.LoadedSize().height(), kLogoWidth, img_.Height(), img_.Height() + 1);
}

void TfrmFrameLogo_QX_700_Plus::SavePreview(const std::string& fileName) const {
    if (img_.IsEmpty())
        throw Error(kNoLogo);
    QImageWriter writer(QString::fromStdString(fileName), "png");
    if (!writer.write(img_.Preview()))
        throw Error("Cannot write " + fileName + ": " + writer.errorString().toStdString());
}

} // namespace tillora
