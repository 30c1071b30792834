#pragma once
// The receipt logo page: a picture loaded from a file is shown as it will be
// printed and written into the register's logo table, one row per pixel row
// after a first row with the logo's height. The logo cannot be read back.
#include "tool/pages/BaseFrame.h"
#include "tool/pages/LogoImage.h"

#include <functional>
#include <string>

namespace tillora {

class TfrmFrameLogo_QX_700_Plus : public TfrmBaseFrame {
public:
    TfrmFrameLogo_QX_700_Plus(TPageHost& host, const PageInfo& info);

    void SetupForModel(int lineWidth) override;
    PageLayout Layout() const override { return PageLayout::Image; }
    bool HasTableFile() const override { return false; }

    // tillora-cli: the picture file, loaded as "Load logo from file" does.
    void LoadInputFile(const std::string& fileName) override;
    std::string InputSummary() const override;
    void SavePreview(const std::string& fileName) const override;

    // "Load logo from file".
    void ToolButton7Click();
    // "Write logo into ECR".
    void acWriteOperatorsExecute();

    // Loads, fits and converts the picture, shows it and warns of a row with
    // too many black dots; when Rows exists, appends the pixel rows to it.
    // A file that cannot be loaded leaves no picture and raises its error.
    void LoadLogo(const std::string& fileName);

    // The picture as it will be printed (Img); empty before a file was loaded.
    const TLogoImage& Img() const { return img_; }
    // The first logo row: the height and the fixed rest, without row number.
    static std::string HeaderRow(int height);

    // Called when the shown picture changed (loaded, reloaded or cleared).
    std::function<void()> OnPictureChanged;

    std::string LogoFileName;
    int MaxBlackChar = 0;

private:
    void SetPicture(TLogoImage picture);

    TLogoImage img_;
};

} // namespace tillora
