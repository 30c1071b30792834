// The logo page and its pictures: fitting, the dot rule of bitmaps and the
// dithering of other pictures, the rows written, the black dot warning, the
// write's question and refusals, and files that are no picture.
#include "tests/support/LogoPictures.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/pages/FrameLogoPlus.h"
#include "tool/pages/LogoImage.h"
#include "tool/pages/PageSetup.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace tillora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const std::string kWarning = "Прекалено много черни точки! Възможен е проблем при печат на логото.";
const std::string kQuestion = "Write logo list to ECR\r\nAre you sure ?";

std::string Digits(std::size_t full, std::size_t empty) {
    return std::string(full, 'F') + std::string(empty, '0');
}

std::string Row(int number, const std::string& digits) {
    return std::to_string(number) + ";" + digits + ";";
}

class FrameLogoTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        host_.Run = [this](TEcrCommThread& operation) {
            written_ = *operation.Rows;
            tables_.push_back(operation.TableNumber);
            operation.OnDone();
        };
    }

    std::unique_ptr<TfrmFrameLogo_QX_700_Plus> NewPage() {
        auto page = std::make_unique<TfrmFrameLogo_QX_700_Plus>(host_, PageNamed("logo"));
        SetupPage(*page, ModelList[0], 2);
        return page;
    }

    std::string Save(const QImage& picture, const char* format = "bmp",
                     const std::string& name = "") {
        const std::string path =
            Path(name.empty() ? "picture" + std::to_string(++files_) + "." + format : name);
        test::SavePicture(picture, path, format);
        return path;
    }

    // "Load logo from file" with the file chosen.
    void Load(TfrmFrameLogo_QX_700_Plus& page, const std::string& path) {
        host_.Files = {path};
        page.ToolButton7Click();
    }

    std::string Path(const std::string& name) const {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }

    std::size_t Warnings() const {
        return static_cast<std::size_t>(
            std::count(host_.Questions.begin(), host_.Questions.end(), kWarning));
    }

    QTemporaryDir dir_;
    int files_ = 0;
    test::ScriptedHost host_;
    std::vector<std::string> written_;
    std::vector<int> tables_;
};

// A picture is cut or padded with white to the printer's width and the
// height range; the write sends the height row first, then one row per
// pixel row.
TEST_F(FrameLogoTest, WritesTheFittedPictureAfterItsHeightRow) {
    const struct {
        int Width, Height;
        int Printed;
        const char* HeightDigits;
        std::size_t BlackGroupsOfFirstRow;
        std::size_t BlackRows;
    } cases[] = {
        {200, 50, 96, "0060", 50, 50},    // white to the right and below
        {500, 400, 339, "0153", 96, 339}, // cut at the right and the bottom
        {384, 96, 96, "0060", 96, 96},    // exactly the minimum
        {384, 339, 339, "0153", 96, 339}, // exactly the maximum
        {3, 200, 200, "00C8", 0, 200},    // three dots: a group not full
        {1, 1, 96, "0060", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        auto page = NewPage();
        Load(*page,
             Save(test::BlackWhitePicture(c.Width, c.Height, [](int, int) { return true; })));
        ASSERT_EQ(page->Img().Height(), c.Printed);
        EXPECT_EQ(page->Img().Preview().width(), kLogoWidth);

        host_.Questions.clear();
        page->acWriteOperatorsExecute();
        ASSERT_EQ(written_.size(), static_cast<std::size_t>(c.Printed) + 1);
        EXPECT_EQ(written_[0],
                  "1;303030303030" + std::string(c.HeightDigits) + std::string(80, 'F') + ";");
        const std::size_t groups = c.BlackGroupsOfFirstRow;
        for (int y = 0; y < c.Printed; ++y) {
            const bool black = static_cast<std::size_t>(y) < c.BlackRows;
            std::string digits = black ? Digits(groups, 96 - groups) : Digits(0, 96);
            if (black && c.Width < 4)
                digits[0] = "08CE"[c.Width]; // the leftmost dot is the highest bit
            ASSERT_EQ(written_[static_cast<std::size_t>(y) + 1], Row(y + 2, digits)) << "row " << y;
        }
        EXPECT_EQ(tables_.back(), 70);
        EXPECT_EQ(host_.Captions.back(), "Write logo into ECR 1");
        EXPECT_EQ(page->Rows, nullptr);
    }
}

// Bitmaps keep the rule their files were made for: the lowest bit of red.
TEST(LogoImageTest, ABitmapDotPrintsWhenItsRedIsEven) {
    QImage picture(8, 1, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(0, 0, 0),     qRgb(255, 255, 255), qRgb(254, 255, 255),
                            qRgb(1, 0, 0),     qRgb(128, 0, 0),     qRgb(127, 200, 200),
                            qRgb(2, 255, 255), qRgb(255, 0, 0)};
    for (int x = 0; x < 8; ++x)
        picture.setPixel(x, 0, colours[x]);
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "bmp"));

    const TLogoImage logo = TLogoImage::FromData(file);
    // Dots 0, 2, 4, 6 print: 1010 1010.
    EXPECT_EQ(logo.HexRows().front(), "AA" + std::string(94, '0'));
}

// A black and white picture gives the same rows whatever its format; a
// bitmap's rule and the brightness of other pictures agree on black and white.
TEST_F(FrameLogoTest, BlackAndWhitePicturesGiveTheSameRowsInEveryFormat) {
    const QImage picture = test::BlackWhitePicture(
        300, 120, [](int x, int y) { return (x / 3 + y / 5) % 3 == 0 || x == y; });
    std::vector<std::string> rows;
    for (const char* format : {"bmp", "png", "pbm", "ppm"}) {
        SCOPED_TRACE(format);
        const TLogoImage logo = TLogoImage::FromFile(Save(picture, format));
        if (rows.empty())
            rows = logo.HexRows();
        EXPECT_EQ(logo.HexRows(), rows);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 300; ++x)
                ASSERT_EQ(logo.Prints(x, y), qRed(picture.pixel(x, y)) == 0) << x << ", " << y;
    }
    // The format is told by the file's content, not by its name.
    const std::string pngNamedBmp = Save(picture, "png", "really-a-png.bmp");
    EXPECT_EQ(TLogoImage::FromFile(pngNamedBmp).HexRows(), rows);
}

// Grey and colour pictures other than bitmaps print as dot patterns whose
// share of black follows the brightness; what is transparent is paper.
TEST(LogoImageTest, OtherPicturesAreDitheredByBrightness) {
    const struct {
        QRgb Colour;
        double Black; // expected share of printing dots
    } cases[] = {
        {qRgb(0, 0, 0), 1.0},       {qRgb(255, 255, 255), 0.0},   {qRgb(128, 128, 128), 0.5},
        {qRgb(64, 64, 64), 0.75},   {qRgb(255, 0, 0), 1 - 0.299}, {qRgba(0, 0, 0, 0), 0.0},
        {qRgba(0, 0, 0, 128), 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qAlpha(c.Colour));
        QImage picture(kLogoWidth, kLogoMinHeight, QImage::Format_ARGB32);
        picture.fill(c.Colour);
        QByteArray file;
        QBuffer buffer(&file);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "png"));
        const TLogoImage logo = TLogoImage::FromData(file);
        int black = 0;
        for (int y = 0; y < logo.Height(); ++y)
            for (int x = 0; x < kLogoWidth; ++x)
                black += logo.Prints(x, y) ? 1 : 0;
        EXPECT_NEAR(black / double(kLogoWidth * logo.Height()), c.Black, 0.03)
            << "colour " << std::hex << c.Colour;
    }
}

// The warning comes once per picture, for the first row whose full groups
// of four black dots reach MaxBlackChar; the conversion goes on regardless.
TEST_F(FrameLogoTest, WarnsOfARowWithTooManyBlackDots) {
    auto fullGroups = [](int groups, int partial) {
        return [groups, partial](int x, int y) {
            if (y != 10)
                return false;
            // After the full groups, groups with `partial` of four dots black.
            return x < 4 * groups || (x % 4) < partial;
        };
    };
    const struct {
        const char* Name;
        test::DotRule Black;
        int MaxBlackChar;
        bool Warns;
    } cases[] = {
        {"all white", [](int, int) { return false; }, 250, false},
        {"a black row", [](int, int y) { return y == 40; }, 250, true},
        {"62 full groups and partial ones", fullGroups(62, 3), 250, false},
        {"63 full groups", fullGroups(63, 0), 250, true},
        {"62 full groups, threshold 248", fullGroups(62, 0), 248, true},
        {"all white, threshold 0", [](int, int) { return false; }, 0, true},
        {"two black rows warn once", [](int, int y) { return y < 2; }, 250, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        host_.Values.MaxBlackChar = c.MaxBlackChar;
        host_.Questions.clear();
        host_.Stored.clear();
        auto page = NewPage();
        EXPECT_THAT(host_.Stored, ElementsAre(std::pair{SettingId::MaxBlackChar, c.MaxBlackChar}));
        Load(*page, Save(test::BlackWhitePicture(kLogoWidth, 100, c.Black)));
        EXPECT_EQ(Warnings(), c.Warns ? 1u : 0u);
        EXPECT_EQ(page->Img().Height(), 100);
    }
}

TEST_F(FrameLogoTest, AnAllWhitePictureGivesRowsOfZeros) {
    auto page = NewPage();
    Load(*page, Save(test::BlackWhitePicture(kLogoWidth, 96, [](int, int) { return false; })));
    const std::vector<std::string> rows = page->Img().HexRows();
    EXPECT_EQ(rows, std::vector<std::string>(96, std::string(96, '0')));
    EXPECT_EQ(Warnings(), 0u);
}

// The write asks first; No sends nothing. Without a picture it refuses.
TEST_F(FrameLogoTest, TheWriteAsksAndNeedsAPicture) {
    auto page = NewPage();
    try {
        page->acWriteOperatorsExecute();
        FAIL() << "wrote without a picture";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Моля заредете лого!");
    }
    EXPECT_TRUE(host_.Questions.empty());

    Load(*page, Save(test::BlackWhitePicture(10, 10, test::Staircase)));
    host_.Answers = {false};
    page->acWriteOperatorsExecute();
    EXPECT_THAT(host_.Questions, ElementsAre(kQuestion));
    EXPECT_TRUE(tables_.empty());

    // Loading between writes fills no rows: Rows lives only for one write.
    page->acWriteOperatorsExecute();
    ASSERT_EQ(written_.size(), 97u);
    Load(*page, Save(test::BlackWhitePicture(10, 10, test::Staircase)));
    EXPECT_EQ(page->Rows, nullptr);
}

// The write reads the file anew: the file as it is now is written, and the
// picture shown follows it, so the preview stays what was printed.
TEST_F(FrameLogoTest, TheWriteSendsTheFileAsItIsNowAndShowsIt) {
    auto page = NewPage();
    int changes = 0;
    page->OnPictureChanged = [&changes] { ++changes; };
    const std::string file =
        Save(test::BlackWhitePicture(8, 100, [](int, int) { return false; }), "bmp", "logo.bmp");
    host_.Files = {file};
    page->ToolButton7Click();
    EXPECT_EQ(page->LogoFileName, file);
    ASSERT_EQ(page->Img().Height(), 100);
    EXPECT_GT(changes, 0);

    Save(test::BlackWhitePicture(8, 120, test::Staircase), "bmp", "logo.bmp");
    page->acWriteOperatorsExecute();
    ASSERT_EQ(written_.size(), 121u);
    EXPECT_EQ(written_[0].substr(2, 16), "3030303030300078");
    EXPECT_EQ(written_[1], Row(2, Digits(1, 95)));
    EXPECT_EQ(written_[2], Row(3, Digits(2, 94)));
    EXPECT_EQ(page->Img().Height(), 120);

    // A file gone before the write: its error, nothing sent, no picture left.
    QFile::remove(QString::fromStdString(file));
    tables_.clear();
    EXPECT_THROW(page->acWriteOperatorsExecute(), Error);
    EXPECT_TRUE(tables_.empty());
    EXPECT_TRUE(page->Img().IsEmpty());
}

// Files that are no picture end with an error that names the file, and
// leave no picture (the earlier one is gone too); a very wide picture is cut.
TEST_F(FrameLogoTest, FilesThatAreNoPictureAreRefused) {
    QByteArray bitmap;
    {
        QBuffer buffer(&bitmap);
        buffer.open(QIODevice::WriteOnly);
        test::BlackWhitePicture(100, 100, test::Staircase).save(&buffer, "bmp");
    }
    // A bitmap header that claims 60000 x 60000 pixels of 24 bits.
    QByteArray huge = bitmap.left(54);
    const auto put32 = [&huge](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            huge[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put32(18, 60000);
    put32(22, 60000);
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"text.bmp", "Number;Name;Password;\r\n1;A;2;\r\n"},
        {"empty.bmp", ""},
        {"truncated.bmp", bitmap.left(bitmap.size() / 3)},
        {"header-only.bmp", bitmap.left(20)},
        {"huge.bmp", huge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto page = NewPage();
        Load(*page, Save(test::BlackWhitePicture(10, 10, test::Staircase)));
        ASSERT_FALSE(page->Img().IsEmpty());
        QFile file(QString::fromStdString(Path(c.Name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Bytes);
        file.close();
        try {
            Load(*page, Path(c.Name));
            FAIL() << "loaded";
        } catch (const Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.Name));
        }
        EXPECT_TRUE(page->Img().IsEmpty());
    }
    auto page = NewPage();
    EXPECT_THROW(Load(*page, Path("missing.bmp")), Error);

    Load(*page, Save(test::BlackWhitePicture(40000, 20, [](int x, int) { return x < 8; })));
    EXPECT_EQ(page->Img().LoadedSize(), QSize(40000, 20));
    EXPECT_EQ(page->Img().HexRows().front(), Digits(2, 94));
}

TEST_F(FrameLogoTest, DescribesItselfAsAPictureWithoutATable) {
    auto page = NewPage();
    EXPECT_EQ(page->Title(), "Logo");
    EXPECT_EQ(page->TableNumber(), 70);
    EXPECT_EQ(page->Layout(), PageLayout::Image);
    EXPECT_FALSE(page->HasTableFile());
    EXPECT_EQ(page->FindAction(ActionRole::ReadAll), nullptr);
    std::vector<std::string> menu, bar;
    for (const PageAction& action : page->Actions()) {
        if (action.InMenu)
            menu.push_back(action.Name + (action.Enabled ? "" : " (disabled)"));
        if (action.OnToolBar)
            bar.push_back((action.BarSeparatorBefore ? "| " : "") + action.Caption);
    }
    EXPECT_THAT(menu, ElementsAre("acReadOperators (disabled)", "acWriteOperators"));
    EXPECT_THAT(bar, ElementsAre("Write logo into ECR", "| Load logo from file"));
    EXPECT_EQ(page->FindAction(ActionRole::WriteAll)->Hint, "Write logo into ECR");
    // No grid: the navigator adds, edits and deletes nothing.
    const RowPermissions rows = page->Permissions();
    EXPECT_FALSE(rows.Append || rows.Edit || rows.Delete);
}

} // namespace
} // namespace tillora
