/*
 * Tests the reading and writing of the program's INI settings through SettingsFile, LoadSettings
 * and SaveSettings, and also how the settings path and a swapped extension are worked out. Each
 * test gets its own temporary folder. WriteText puts raw INI text into a fresh numbered file, Path
 * names the latest of these files, and Load reads it into a default Settings. The cases cover the
 * defaults for a missing file, refused malformed or out-of-range values, a full round trip,
 * foreign sections and the [Logo] value surviving a save, and the Error thrown when the file
 * cannot be written.
 */
#include "tool/shell/Settings.h"

#include "tool/data/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tillora;
using ::testing::HasSubstr;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Path depends on fileNumber, so it always names the file WriteText wrote last. Before any
    // write it is tillora0.INI, which no test creates, and the missing-file test relies on that.
    QString Path() const { return dir.filePath(QString("tillora%1.INI").arg(fileNumber)); }

    // Each text goes to a new file: QSettings caches a file it has read and
    // would miss a rewrite of the same size within the same second.
    void WriteText(const QByteArray& text) {
        // Incrementing first sends the first text to tillora1.INI, and Path() then refers to that
        // file.
        ++fileNumber;
        QFile file(Path());
        // An ASSERT inside this void helper returns only from the helper, so the test itself goes
        // on after a failed open.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Reads the bytes as they are on disk, so tests can check the exact INI layout rather than
    // what LoadSettings makes of it.
    std::string ReadText() const {
        QFile file(Path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }

    // Starts from a default-constructed Settings, so a key that is missing or refused leaves the
    // default listed by the first test.
    Settings Load() const {
        SettingsFile file(Path());
        Settings settings;
        LoadSettings(file, settings);
        return settings;
    }

    // The folder and its files go away with the fixture, so every test starts empty.
    QTemporaryDir dir;
    int fileNumber = 0;
};

// These defaults are also the fallbacks the other tests expect whenever a stored value is refused.
TEST_F(SettingsTest, MissingFileGivesDefaults) {
    const Settings s = Load();
    EXPECT_EQ(s.ServerIP, "127.0.0.1");
    EXPECT_EQ(s.ServerPort, 4999);
    EXPECT_EQ(s.ServerPassword, "");
    EXPECT_EQ(s.EcrLogNo, 1);
    EXPECT_EQ(s.EcrModelIndex, 1);
    EXPECT_EQ(s.ItemLinesCount, 2400); // the field starts at 0, which is out of range
    EXPECT_EQ(s.DecPoint, 2);
    EXPECT_EQ(s.MaxBlackChar, 250);
    EXPECT_FALSE(QFile::exists(Path())); // reading alone creates nothing
}

// Each case writes a one-line [SETTINGS] section and checks one field. For example,
// ServerPort=70000 is beyond 65535 and ServerPort=5000x has trailing text, so both fall back to
// 4999, while 0 and 65535 are kept at the ends of the accepted range.
TEST_F(SettingsTest, StoredValues) {
    struct Case {
        const char* line; // under [SETTINGS] (or [Logo] for MaxBlackChar)
        std::function<void(const Settings&)> check;
    };
    // ItemLinesCount keeps 1 and 15000 but turns 0 and 20000 into 2400. LinkTimeout keeps 60 and
    // falls back to 15 for 0, 3601 and text. EcrModel is recognised only in its exact letter case.
    const std::vector<Case> cases = {
        {"ServerPort=abc", [](const Settings& s) { EXPECT_EQ(s.ServerPort, 4999); }},
        {"ServerPort=70000", [](const Settings& s) { EXPECT_EQ(s.ServerPort, 4999); }},
        {"ServerPort=-1", [](const Settings& s) { EXPECT_EQ(s.ServerPort, 4999); }},
        {"ServerPort=65535", [](const Settings& s) { EXPECT_EQ(s.ServerPort, 65535); }},
        {"ServerPort=0", [](const Settings& s) { EXPECT_EQ(s.ServerPort, 0); }},
        {"ServerPort=5000x", [](const Settings& s) { EXPECT_EQ(s.ServerPort, 4999); }},
        {"EcrLogNo=12.5", [](const Settings& s) { EXPECT_EQ(s.EcrLogNo, 1); }},
        {"EcrLogNo=", [](const Settings& s) { EXPECT_EQ(s.EcrLogNo, 1); }},
        {"EcrLogNo=99999999999", [](const Settings& s) { EXPECT_EQ(s.EcrLogNo, 1); }},
        {"EcrLogNo=250", [](const Settings& s) { EXPECT_EQ(s.EcrLogNo, 250); }}, // no range check
        {"EcrModel=RT-48 PLUS", [](const Settings& s) { EXPECT_EQ(s.EcrModelIndex, 2); }},
        {"EcrModel=rt-48 plus", [](const Settings& s) { EXPECT_EQ(s.EcrModelIndex, 1); }},
        {"EcrModel=QX-900", [](const Settings& s) { EXPECT_EQ(s.EcrModelIndex, 1); }},
        {"ItemLinesCount=0", [](const Settings& s) { EXPECT_EQ(s.ItemLinesCount, 2400); }},
        {"ItemLinesCount=20000", [](const Settings& s) { EXPECT_EQ(s.ItemLinesCount, 2400); }},
        {"ItemLinesCount=1", [](const Settings& s) { EXPECT_EQ(s.ItemLinesCount, 1); }},
        {"ItemLinesCount=15000", [](const Settings& s) { EXPECT_EQ(s.ItemLinesCount, 15000); }},
        {"DecPoint=0", [](const Settings& s) { EXPECT_EQ(s.DecPoint, 0); }},
        {"DecPoint=two", [](const Settings& s) { EXPECT_EQ(s.DecPoint, 2); }},
        {"LinkTimeout=60", [](const Settings& s) { EXPECT_EQ(s.LinkTimeout, 60); }},
        {"LinkTimeout=0", [](const Settings& s) { EXPECT_EQ(s.LinkTimeout, 15); }},
        {"LinkTimeout=3601", [](const Settings& s) { EXPECT_EQ(s.LinkTimeout, 15); }},
        {"LinkTimeout=soon", [](const Settings& s) { EXPECT_EQ(s.LinkTimeout, 15); }},
        {"ServerIP=10.0.0.7", [](const Settings& s) { EXPECT_EQ(s.ServerIP, "10.0.0.7"); }},
        {"ServerPassword=a,b,c", [](const Settings& s) { EXPECT_EQ(s.ServerPassword, "a,b,c"); }},
    };
    for (const Case& c : cases) {
        // Every case shares one loop, so the trace tags a failed check with the line that caused
        // it.
        SCOPED_TRACE(c.line);
        // Each pass writes a new file, so no key from an earlier case can leak into a later one.
        WriteText(QByteArray("[SETTINGS]\n") + c.line + "\n");
        c.check(Load());
    }
    // MaxBlackChar is read from [Logo], which the loop never writes, so it is checked here: 0 is
    // kept and non-numeric text falls back to 250.
    WriteText("[Logo]\nMaxBlackChar=x\n");
    EXPECT_EQ(Load().MaxBlackChar, 250);
    WriteText("[Logo]\nMaxBlackChar=0\n");
    EXPECT_EQ(Load().MaxBlackChar, 0);
}

// LoadSettings changes ItemLinesCount only when its key is present. This file holds only ServerIP,
// so the 300 set beforehand survives instead of becoming 2400.
TEST_F(SettingsTest, MissingItemLinesCountKeepsTheField) {
    WriteText("[SETTINGS]\nServerIP=1.2.3.4\n");
    SettingsFile file(Path());
    Settings s;
    s.ItemLinesCount = 300;
    LoadSettings(file, s);
    EXPECT_EQ(s.ItemLinesCount, 300);
}

// Every saved field is set away from its default, so a field that is saved or loaded wrongly shows
// up when read is compared with written.
TEST_F(SettingsTest, RoundTrip) {
    Settings written;
    written.ServerIP = "192.168.1.20";
    written.ServerPort = 65535;
    // Characters the INI syntax treats specially, blanks at both ends and non-ASCII text.
    written.ServerPassword = " p,a;s=s\"w#o@rd\\ пароль ";
    written.EcrLogNo = 42;
    written.EcrModelIndex = 2;
    written.ItemLinesCount = 15000;
    written.DecPoint = 0;
    {
        SettingsFile file(Path());
        SaveSettings(file, written);
        // The value is in the file before the settings object goes away.
        EXPECT_THAT(ReadText(), HasSubstr("EcrModel=RT-48 PLUS"));
    }
    // Read from a copy, so that nothing QSettings keeps in memory takes part.
    const QString copy = dir.filePath("copy.INI");
    ASSERT_TRUE(QFile::copy(Path(), copy));
    SettingsFile copied(copy);
    Settings read;
    LoadSettings(copied, read);
    EXPECT_EQ(read, written);

    // The raw text pins down the section and the key spellings. The password is checked only for
    // its key, because its quoted form on disk is not fixed by the test.
    const std::string text = ReadText();
    for (const char* line : {"[SETTINGS]", "ServerIP=192.168.1.20", "ServerPort=65535",
                             "EcrLogNo=42", "ItemLinesCount=15000", "DecPoint=0"})
        EXPECT_THAT(text, HasSubstr(line));
    EXPECT_THAT(text, HasSubstr("ServerPassword="));
    // MaxBlackChar belongs to the logo page: SaveSettings leaves it out.
    EXPECT_THAT(text, ::testing::Not(HasSubstr("MaxBlackChar")));
}

// After a load and a save, [Other] must be untouched. The 99 given to SaveMaxBlackChar must be
// readable through the same SettingsFile and must also sit directly under [Logo] on disk.
TEST_F(SettingsTest, SaveKeepsLogoValueAndOtherKeys) {
    WriteText("[Logo]\nMaxBlackChar=17\n[Other]\nKey=value\n");
    SettingsFile file(Path());
    Settings s;
    LoadSettings(file, s);
    SaveSettings(file, s);
    SaveMaxBlackChar(file, 99);
    EXPECT_EQ(LoadMaxBlackChar(file), 99);
    const std::string text = ReadText();
    EXPECT_THAT(text, HasSubstr("[Logo]\nMaxBlackChar=99"));
    EXPECT_THAT(text, HasSubstr("[Other]\nKey=value"));
}

TEST_F(SettingsTest, UnwritableFileIsReported) {
    // A regular file where the settings file's folder should be: no user,
    // root included, can create the settings file there.
    const QString blocker = dir.filePath("blocker");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = blocker + "/tillora.INI";
    SettingsFile file(path);
    // try/catch is used instead of EXPECT_THROW so the exact message, including the path, can be
    // compared.
    try {
        SaveSettings(file, Settings{});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.toStdString());
    }
    // SaveMaxBlackChar reports the same unwritable path with the same Error type.
    EXPECT_THROW(SaveMaxBlackChar(file, 1), Error);
    // Once the folder can be made, the next save goes through.
    ASSERT_TRUE(QFile::remove(blocker));
    ASSERT_TRUE(QDir(dir.path()).mkdir("blocker"));
    // The same SettingsFile object is reused, so a failed save must not keep it from writing
    // later.
    SaveSettings(file, Settings{});
    EXPECT_TRUE(QFile::exists(path));
}

// The missing ']' makes the file malformed. Loading still returns, and the later save writes a
// well-formed file from which a fresh Load reads EcrLogNo 7.
TEST_F(SettingsTest, MalformedFile) {
    WriteText("[SETTINGS\nEcrLogNo=5\n");
    {
        SettingsFile file(Path());
        Settings s;
        LoadSettings(file, s);
        s.EcrLogNo = 7;
        SaveSettings(file, s); // the file is rewritten well-formed, no error
    }
    EXPECT_EQ(Load().EcrLogNo, 7);

    // A file that reads as malformed and then cannot be written.
    WriteText("[SETTINGS\n");
    SettingsFile file(Path());
    Settings s;
    LoadSettings(file, s);
    // A folder now takes the settings file's name, so a save after a malformed read must still
    // throw Error.
    ASSERT_TRUE(QFile::remove(Path()));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QFileInfo(Path()).fileName()));
    EXPECT_THROW(SaveSettings(file, s), Error);
}

// Test mode points GenericConfigLocation at a test-only folder, so configFile stays out of the
// user's real configuration. The mode is switched off at the end.
TEST(SettingsPath, ProgramFolderConfigFolderAndOverride) {
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString configFile =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Tillora.INI";
    // Without an override, the result is tillora.INI beside the program (an .exe suffix is
    // dropped) when that folder exists. For a missing folder, /usr/bin, /usr/local/bin or an empty
    // program path, it is Tillora.INI in the config folder. A non-empty override comes back
    // unchanged.
    struct Case {
        QString overridePath;
        QString program;
        QString expected;
    } cases[] = {
        {"", dir.filePath("tillora"), dir.filePath("tillora.INI")},
        {"", dir.filePath("tillora.exe"), dir.filePath("tillora.INI")},
        {"", dir.filePath("tillora-1.2/tillora"), configFile}, // folder missing: not writable
        {"", "/nonexistent-folder/tillora", configFile},
        // Installed: never beside the program, even where root may write.
        {"", "/usr/bin/tillora", configFile},
        {"", "/usr/local/bin/tillora", configFile},
        {"", "", configFile},
        {"/tmp/my.conf", dir.filePath("tillora"), "/tmp/my.conf"},
    };
    // The program path is added to each failure so the failing case can be found.
    for (const Case& c : cases)
        EXPECT_EQ(SettingsFilePath(c.overridePath, c.program), c.expected)
            << c.program.toStdString();
    QStandardPaths::setTestModeEnabled(false);
}

// Only the last component's extension is swapped. A dot in a folder name (x.y) is ignored, a name
// that starts with a dot such as .tillora gains .log, and "a.b.c" loses only ".c".
TEST(SettingsPath, ReplaceExtension) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/opt/x/tillora", "/opt/x/tillora.log"},
        {"/opt/x/tillora.INI", "/opt/x/tillora.log"},
        {"/opt/x.y/tillora", "/opt/x.y/tillora.log"},
        {"/home/u/.config/Tillora.INI", "/home/u/.config/Tillora.log"},
        {"/home/u/.tillora", "/home/u/.tillora.log"},
        {"a.b.c", "a.b.log"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceExtension(c.path, ".log"), c.expected) << c.path;
}

} // namespace
