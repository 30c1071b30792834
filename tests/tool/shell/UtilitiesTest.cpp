/*
 * Tests small shell utilities: the log file opened beside the settings file, date, time and number
 * formatting after ApplyLocaleSettings, four-part version strings turned into texts and window
 * titles, and message kinds mapped to icons, flags and captions. The log's open state carries from
 * one call to the next, which is why LogFileTest closes it in TearDown.
 */
#include "tool/data/Fixed.h"
#include "tool/shell/FileVersion.h"
#include "tool/shell/LocaleSettings.h"
#include "tool/shell/LogFile.h"
#include "tool/shell/MainTexts.h"
#include "tool/shell/MsgBox.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

using namespace tillora;

namespace {

// Records a failure rather than stopping when the file cannot be opened, and then gives an empty
// array.
QByteArray Contents(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

class LogFileTest : public ::testing::Test {
protected:
    // Without this, the log would stay open into the next test, and that test's OpenLogFile would
    // do nothing.
    void TearDown() override { CloseLogFile(); }
    QTemporaryDir dir;
};

TEST_F(LogFileTest, CreatedEmptyBesideTheSettingsFile) {
    // The .INI extension becomes .log in the same folder.
    const QString path = LogFilePath(dir.filePath("tillora.INI"));
    EXPECT_EQ(path, dir.filePath("tillora.log"));
    OpenLogFile(path);
    EXPECT_TRUE(IsLogFileOpen());
    CloseLogFile();
    EXPECT_FALSE(IsLogFileOpen());
    ASSERT_TRUE(QFile::exists(path));
    // Opening creates the file but writes nothing to it.
    EXPECT_EQ(Contents(path), QByteArray());
}

TEST_F(LogFileTest, ExistingFileLeftUnchanged) {
    const QString path = dir.filePath("tillora.log");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier run\n");
    }
    OpenLogFile(path);
    OpenLogFile(dir.filePath("other.log")); // already open: nothing happens
    CloseLogFile();
    // The earlier text survives the open, so OpenLogFile does not truncate an existing log.
    EXPECT_EQ(Contents(path), QByteArray("earlier run\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("other.log")));
}

TEST_F(LogFileTest, FailureIsSwallowed) {
    // Neither a path under missing folders nor a folder can be opened. Both leave the log closed
    // without throwing.
    OpenLogFile(dir.filePath("missing-folder/sub/tillora.log"));
    EXPECT_FALSE(IsLogFileOpen());
    OpenLogFile(dir.path()); // a folder
    EXPECT_FALSE(IsLogFileOpen());
    CloseLogFile();
    // A later open still works.
    OpenLogFile(dir.filePath("tillora.log"));
    EXPECT_TRUE(IsLogFileOpen());
}

// Dates are day.month.year with zero padding and a four-digit year (812 gives 0812). Invalid dates
// and times give empty text.
TEST(Locale, DatesTimesAndNumbers) {
    struct Case {
        QDate date;
        const char* text;
    } dates[] = {
        {QDate(2024, 3, 7), "07.03.2024"},
        {QDate(1999, 12, 31), "31.12.1999"},
        {QDate(812, 1, 1), "01.01.0812"},
        {QDate(), ""},
    };
    for (const Case& c : dates)
        EXPECT_EQ(FormatDate(c.date), c.text);
    EXPECT_EQ(FormatTime(QTime(7, 5, 9)), "07:05:09");
    EXPECT_EQ(FormatTime(QTime(23, 59, 59)), "23:59:59");
    EXPECT_EQ(FormatTime(QTime()), "");

    // Whatever the system's locale, Qt's own formatting uses "." afterwards.
    QLocale::setDefault(QLocale(QLocale::Bulgarian, QLocale::Bulgaria));
    // Confirms the Bulgarian default really writes a comma, so the dot checks after
    // ApplyLocaleSettings show a change.
    ASSERT_EQ(QLocale().toString(2.5, 'f', 2), "2,50");
    ApplyLocaleSettings();
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), "1234.50");
    EXPECT_EQ(QLocale().toDouble(QStringLiteral("2.5")), 2.5);
    // Raw 12345 formatted at two places gives 1.23, written with a dot.
    EXPECT_EQ(Fixed::FromRaw(12345).Format(2), "1.23");
}

// Only exactly four dot-separated numbers from 0 to 65535 are accepted. Three or five parts,
// 65536, a sign, an empty part or a leading v all give v0.0.0.0. The title uses only the first
// three parts.
TEST(Version, TextsAndTitles) {
    struct Case {
        const char* version;
        const char* text;
        const char* title;
    } cases[] = {
        {"1.2.3.4", "v1.2.3.4", "Tillora (Zerer eza Zidedurudez) v1.2.3"},
        {"2.0.15.3", "v2.0.15.3", "Tillora (Zerer eza Zidedurudez) v2.0.15"},
        {"65535.0.0.65535", "v65535.0.0.65535", "Tillora (Zerer eza Zidedurudez) v65535.0.0"},
        {"", "v0.0.0.0", "Tillora (Zerer eza Zidedurudez) v0.0.0"},
        {"1.2.3", "v0.0.0.0", "Tillora (Zerer eza Zidedurudez) v0.0.0"},
        {"1.2.3.4.5", "v0.0.0.0", "Tillora (Zerer eza Zidedurudez) v0.0.0"},
        {"1.2.3.65536", "v0.0.0.0", "Tillora (Zerer eza Zidedurudez) v0.0.0"},
        {"1.2.-3.4", "v0.0.0.0", "Tillora (Zerer eza Zidedurudez) v0.0.0"},
        {"1..3.4", "v0.0.0.0", "Tillora (Zerer eza Zidedurudez) v0.0.0"},
        {"v1.2.3.4", "v0.0.0.0", "Tillora (Zerer eza Zidedurudez) v0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(GetFileVersionText(c.version), c.text);
        EXPECT_EQ(AppTitle(GetFileVersionText(c.version)), c.title);
    }
    TrsFileVersion version;
    ASSERT_TRUE(version.LoadVersion("9.8.7.6"));
    EXPECT_EQ(version.Major, 9);
    EXPECT_EQ(version.Build, 6);
    EXPECT_FALSE(version.LoadVersion("9.8.7"));
    EXPECT_EQ(version.Text(), "v0.0.0.0"); // a failed load leaves nothing behind
}

TEST(Version, ThisProgram) {
    // With no argument, this program's own version is used.
    EXPECT_EQ(GetFileVersionText(), "v1.0.0.0");
    EXPECT_EQ(AppTitle(), "Tillora (Zerer eza Zidedurudez) v1.0.0");
}

// Kinds other than the four named ones, such as 4 or -1, get no icon and flag 0.
TEST(MsgBoxTest, FlagsIconsAndCaption) {
    struct Case {
        int kind;
        MsgIcon icon;
        std::uint32_t iconFlag;
    } cases[] = {
        {mkWarning, MsgIcon::Warning, 0x30},
        {mkError, MsgIcon::Error, 0x10},
        {mkInformation, MsgIcon::Information, 0x40},
        {mkQuestion, MsgIcon::Question, 0x20},
        {4, MsgIcon::None, 0},
        {-1, MsgIcon::None, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MsgBoxIcon(c.kind), c.icon) << c.kind;
        EXPECT_EQ(MsgBoxIconFlag(c.kind), c.iconFlag) << c.kind;
    }
    MsgBoxRequest question{"Proceed ?", mkQuestion, kMbYesNo, "", 0};
    // 0x2024 contains the question's icon flag 0x20 from the table, and 0x42030 below contains the
    // warning's 0x30 and the request's own 0x40000. An empty caption falls back to the title
    // passed in.
    EXPECT_EQ(MsgBoxFlags(question), 0x2024u);
    EXPECT_EQ(MsgBoxCaption(question, "Title"), "Title");
    MsgBoxRequest warning{"Careful", mkWarning, kMbOk, "Own caption", 0x40000};
    EXPECT_EQ(MsgBoxFlags(warning), 0x42030u);
    EXPECT_EQ(MsgBoxCaption(warning, "Title"), "Own caption");
}

} // namespace
