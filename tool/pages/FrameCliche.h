#pragma once
// The receipt header lines page, and the implementation the footer page
// shares: up to MaxLines numbered lines, each one printed receipt line wide,
// aligned by leading spaces.
#include "tool/pages/BaseFrame.h"
#include "tool/shell/ModelList.h"

#include <string>
#include <string_view>

namespace tillora {

class TfrmFrameCliche : public TfrmBaseFrame {
public:
    TfrmFrameCliche(TPageHost& host, const PageInfo& info);

    void SetupForModel(int lineWidth) override;
    virtual int MaxLines() const { return 10; }
    int LineWidth() const { return lineWidth_; }

    void acReadClicheExecute();
    void acWriteClicheExecute();
    void ToolButton2Click(); // left
    void ToolButton3Click(); // centre
    void ToolButton4Click(); // right

    // The aligned text of `text` for a line `width` characters wide.
    static std::string AlignLeft(std::string_view text, int width);
    static std::string AlignCentre(std::string_view text, int width);
    static std::string AlignRight(std::string_view text, int width);

    // What differs between the header and the footer page.
    struct LinePageTexts {
        const char* ReadCaption; // caption and hint of acReadCliche
        const char* WriteCaption;
    };

protected:
    static const LinePageTexts kHeaderTexts;
    static const LinePageTexts kFooterTexts;

    TfrmFrameCliche(TPageHost& host, const PageInfo& info, const LinePageTexts& texts);

    std::string RowText() override;
    void FillRow(const std::string& entry, std::size_t index) override;

private:
    using Alignment = std::string (*)(std::string_view, int);

    void Setup(int lineWidth);
    void MemTableAfterInsert(tillora::MemTable& table);
    void MemTableBeforePost(tillora::MemTable& table);
    void AlignSelected(Alignment align);

    const LinePageTexts& texts_;
    int lineWidth_ = 0;
};

} // namespace tillora
