// The translations are whole: lupdate, run over the sources into a copy of each
// .ts file, finds no text the file lacks and none it keeps for nothing, and
// every translation keeps its source's placeholders and shortcut.
#include "tests/support/TsFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

using l10n::test::TsMessage;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

constexpr int kWaitMs = 120000;

// The placeholders (%1, %L2, %n) of a text, sorted.
QStringList Placeholders(const QString& text) {
    static const QRegularExpression kPlaceholder(QStringLiteral("%L?(\\d|n)"));
    QStringList found;
    for (const auto& match : kPlaceholder.globalMatch(text))
        found << match.captured(0);
    found.sort();
    return found;
}

// The number of shortcut marks: '&' before a letter ("&&" is a plain '&').
int Shortcuts(const QString& text) {
    static const QRegularExpression kShortcut(QStringLiteral("(?<!&)&(?=[^&\\s])"));
    return int(text.count(kShortcut));
}

// What is wrong with a file's messages, one line each.
std::vector<std::string> Problems(const std::vector<TsMessage>& messages) {
    std::vector<std::string> problems;
    for (const TsMessage& message : messages) {
        const std::string where =
            message.context.toStdString() + " \"" + message.source.toStdString() + "\"";
        if (!message.type.isEmpty())
            problems.push_back(message.type.toStdString() + ": " + where);
        else if (message.translation.isEmpty())
            problems.push_back("empty: " + where);
        else if (Placeholders(message.translation) != Placeholders(message.source))
            problems.push_back("placeholders differ: " + where);
        else if (Shortcuts(message.translation) != Shortcuts(message.source))
            problems.push_back("shortcut differs: " + where);
    }
    return problems;
}

// Brings the file at tsPath up to date with the sources as lupdate sees them.
void Lupdate(const QStringList& sources, const QString& tsPath) {
    QProcess lupdate;
    lupdate.start(QStringLiteral(LUPDATE_PROGRAM),
                  QStringList{QStringLiteral("-silent"), QStringLiteral("-locations"),
                              QStringLiteral("none")} +
                      sources + QStringList{QStringLiteral("-ts"), tsPath});
    ASSERT_TRUE(lupdate.waitForFinished(kWaitMs));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
}

// The problems of a copy of the file once lupdate has seen the sources.
std::vector<std::string> ProblemsAfterLupdate(const QString& tsPath, const QStringList& sources) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QFileInfo(tsPath).fileName());
    if (!QFile::copy(tsPath, copy))
        return {"cannot copy " + tsPath.toStdString()};
    Lupdate(sources, copy);
    return Problems(l10n::test::ReadTs(copy));
}

QStringList Split(const char* list) {
    return QString::fromLatin1(list).split(u',', Qt::SkipEmptyParts);
}

} // namespace

TEST(Translations, EveryCatalogIsWholeInEveryLanguage) {
    const QStringList catalogs = Split(TILLORA_CATALOGS);
    ASSERT_FALSE(catalogs.isEmpty());
    for (const QString& catalog : catalogs) {
        const QString sources =
            QStringLiteral("@" TILLORA_BINARY_DIR "/translations/%1.lst").arg(catalog);
        for (const QString& language : Split(TILLORA_LANGUAGES)) {
            const QString ts =
                QStringLiteral(TILLORA_SOURCE_DIR "/translations/%1_%2.ts").arg(catalog, language);
            EXPECT_THAT(ProblemsAfterLupdate(ts, {sources}), IsEmpty())
                << ts.toStdString() << ": run the update_translations target and translate";
        }
    }
}

// The check itself on a small source and file: a text added to the source, one
// gone from it, and one the file leaves unfinished.
TEST(Translations, NewGoneAndUnfinishedTextsAreFound) {
    QTemporaryDir dir;
    QFile source(dir.filePath("Window.cpp"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("#include <QObject>\n"
                 "class Window : public QObject {\n"
                 "    Q_OBJECT\n"
                 "    void Show() { tr(\"Kept\"); tr(\"Added\"); tr(\"Left\"); }\n"
                 "};\n");
    source.close();
    const QString ts = dir.filePath("window_bg.ts");
    l10n::test::WriteTs(ts, QStringLiteral("bg"),
                        {{"Window", "Kept", "Запазен", ""},
                         {"Window", "Gone", "Изчезнал", ""},
                         {"Window", "Left", "", "unfinished"}});
    EXPECT_THAT(ProblemsAfterLupdate(ts, {source.fileName()}),
                testing::UnorderedElementsAre("unfinished: Window \"Added\"",
                                              "vanished: Window \"Gone\"",
                                              "unfinished: Window \"Left\""));
}

TEST(Translations, TranslationsKeepPlaceholdersAndShortcuts) {
    struct Case {
        TsMessage message;
        std::vector<std::string> problems;
    };
    const std::vector<Case> cases = {
        {{"C", "Open %1 at %2", "Отвори %2 в %1", ""}, {}},
        {{"C", "Open %1 at %2", "Отвори %1", ""}, {"placeholders differ: C \"Open %1 at %2\""}},
        {{"C", "&Start", "&Старт", ""}, {}},
        {{"C", "&Start", "Старт", ""}, {"shortcut differs: C \"&Start\""}},
        {{"C", "Start", "&Старт", ""}, {"shortcut differs: C \"Start\""}},
        {{"C", "Tom && Jerry", "Том && Джери", ""}, {}},
        {{"C", "Start", "", ""}, {"empty: C \"Start\""}},
        {{"C", "Start", "Старт", "obsolete"}, {"obsolete: C \"Start\""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Problems({c.message}), c.problems) << c.message.source.toStdString();
}
