// The logo through tillora-cli: written into the register's logo table row
// for row, shown with its size and print preview, refused before anything
// is sent when there is no picture to send.
#include "tests/e2e/CliFixture.h"
#include "tests/support/LogoPictures.h"

#include "sim/PtySimulator.h"

#include <QImage>

#include <gmock/gmock.h>

namespace tillora {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using LogoEndToEndTest = CliFixture;

const char* const kWarning = "Прекалено много черни точки!";

TEST_F(LogoEndToEndTest, AWrittenLogoArrivesInTheRegisterRowForRow) {
    // An empty register, so after the write the logo table holds only the rows this command sent.
    ecrsim::Options empty;
    empty.empty = true;
    ecrsim::PtySimulator ecr{empty};
    const std::string pty = ecr.Start();
    {
        // The gateway lives only in this block, so it has stopped before the simulator is stopped
        // and its table is read.
        test::KassgateProcess gate({"--serial", QString::fromStdString(pty)});
        UsePort(gate.Port());
        test::SavePicture(test::BlackWhitePicture(200, 50, test::Staircase), Path("logo.bmp"),
                          "bmp");
        const Result write =
            Cli({"--yes", "write", "logo", QString::fromStdString(Path("logo.bmp"))});
        ASSERT_EQ(write.Status, 0) << write.Err;
        EXPECT_THAT(write.Err, Not(HasSubstr(kWarning)));
    }
    ecr.Stop();

    // Table 70 holds the logo. The expected 97 rows are numbered 1 to 97 with one field each.
    const auto& rows = ecr.Register().Device().Tables().Rows(70);
    ASSERT_EQ(rows.size(), 97u);
    std::int64_t number = 1;
    for (const auto& [row, fields] : rows) {
        ASSERT_EQ(row, number);
        ASSERT_EQ(fields.size(), 1u);
        // For row 1, y wraps around but is never used, since the row == 1 case is picked first.
        const std::size_t y = static_cast<std::size_t>(row) - 2;
        // Row 2 (y 0) is "F" and then 95 '0'. Row 51 (y 49) is 50 'F' and then 46 '0'. Rows 52 to
        // 97 are 96 '0', past the 50 lines of the picture.
        const std::string expected = row == 1 ? "3030303030300060" + std::string(80, 'F')
                                     : y < 50 ? std::string(y + 1, 'F') + std::string(95 - y, '0')
                                              : std::string(96, '0');
        EXPECT_EQ(fields[0], expected) << "row " << row;
        ++number;
    }
}

TEST_F(LogoEndToEndTest, ShowTellsTheSizeAndSavesThePrintPreview) {
    test::SavePicture(test::BlackWhitePicture(500, 400, [](int x, int) { return x < 300; }),
                      Path("big.png"), "png");
    const Result show = Cli({"show", "logo", QString::fromStdString(Path("big.png")), "-o",
                             QString::fromStdString(Path("preview.png"))});
    ASSERT_EQ(show.Status, 0) << show.Err;
    EXPECT_THAT(show.Out, HasSubstr("Picture: 500 x 400"));
    // The rows count is one more than the printed height here.
    EXPECT_THAT(show.Out, HasSubstr("Printed: 384 x 339"));
    EXPECT_THAT(show.Out, HasSubstr("Rows: 340"));
    EXPECT_THAT(show.Err, HasSubstr(kWarning));

    const QImage preview(QString::fromStdString(Path("preview.png")));
    ASSERT_EQ(preview.size(), QSize(384, 339));
    // Columns 299 and 300 keep the source's black/white edge on both the top and bottom printed
    // lines. So the 500-wide picture is cut to 384 columns, not scaled.
    for (int x : {0, 299, 300, 383})
        for (int y : {0, 338})
            EXPECT_EQ(qRed(preview.pixel(x, y)), x < 300 ? 0 : 255) << x << ", " << y;
}

// Nothing reaches the server when the command cannot send a logo.
TEST_F(LogoEndToEndTest, RefusedBeforeAnythingIsSent) {
    test::SavePicture(test::BlackWhitePicture(10, 10, test::Staircase), Path("logo.bmp"), "bmp");
    WriteFile("notes.bmp", "not a picture");
    // The cases are: a write without --yes, a file that is no picture, a file that does not exist,
    // and reading the logo back. Each is expected to fail with status 1 and the given text on
    // stderr.
    const struct {
        QStringList Args;
        const char* Message;
    } cases[] = {
        {{"write", "logo", QString::fromStdString(Path("logo.bmp"))}, "Refused"},
        {{"--yes", "write", "logo", QString::fromStdString(Path("notes.bmp"))}, "notes.bmp"},
        {{"--yes", "write", "logo", QString::fromStdString(Path("missing.bmp"))}, "missing.bmp"},
        {{"read", "logo"}, "cannot read"},
    };
    // The listener accepts connections but never answers. HasConnection then shows whether the
    // command reached the network at all.
    test::LoopbackListener listener;
    UsePort(listener.Port());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const Result result = Cli(c.Args);
        EXPECT_EQ(result.Status, 1);
        EXPECT_THAT(result.Err, HasSubstr(c.Message));
        EXPECT_FALSE(listener.HasConnection());
    }
}

} // namespace
} // namespace tillora
