// Kassgate in the user's language: the dialog in each translation and under a
// pseudo-translation, and the program's texts after the locale's variables.
#include "server/app/AboutDlg.h"
#include "server/app/KassgateDlg.h"
#include "tests/support/TsFile.h"
#include "tests/support/VisibleTexts.h"

#include "common/Translations.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using kassgate::CAboutDlg;
using kassgate::CKassgateDlg;
using l10n::test::TsMessage;
using l10n::test::VisibleText;

namespace {

// This bounds both the lrelease run and every run of the program under test.
constexpr int kWaitMs = 30000;
// The narrowest screen the program is meant for.
constexpr int kScreenWidth = 1024;

// TILLORA_SOURCE_DIR is pasted into the literal by the preprocessor, so it must be defined as a
// string literal when this file is built.
QString TsPath(const QString& language) {
    return QStringLiteral(TILLORA_SOURCE_DIR "/translations/kassgate_%1.ts").arg(language);
}

// Every source text wrapped in markers and a third longer: a text shown without
// them did not pass through the translation.
QString Pseudo(const QString& source) {
    // The tilde count is (size + 2) / 3, a third rounded up. For example, "Start" (5 characters)
    // gets 2 tildes and becomes "[[Start~~]]", so a layout that only just fits the source text
    // gets cut off.
    return QStringLiteral("[[") + source + QString((source.size() + 2) / 3, u'~') +
           QStringLiteral("]]");
}

bool IsPseudo(const QString& text) {
    // Only the markers are checked, not the padding, so any text produced by Pseudo passes.
    return text.startsWith(QStringLiteral("[[")) && text.endsWith(QStringLiteral("]]"));
}

// Compiles the pseudo-translation of every text of the Bulgarian file into
// dir/kassgate_eo.qm (a language no translation of Qt's own has).
void MakePseudoTranslation(const QString& dir) {
    // The Bulgarian file is the source of the message list, so a text missing from it gets no
    // pseudo-translation and shows up unmarked in the check.
    std::vector<TsMessage> messages = l10n::test::ReadTs(TsPath(QStringLiteral("bg")));
    for (TsMessage& message : messages) {
        message.translation = Pseudo(message.source);
        // Clearing each message's type makes lrelease compile every pseudo-translation as a plain,
        // finished one.
        message.type.clear();
    }
    const QString ts = dir + QStringLiteral("/kassgate_eo.ts");
    l10n::test::WriteTs(ts, QStringLiteral("eo"), messages);
    QProcess lrelease;
    lrelease.start(QStringLiteral(LRELEASE_PROGRAM),
                   {QStringLiteral("-silent"), ts, QStringLiteral("-qm"),
                    dir + QStringLiteral("/kassgate_eo.qm")});
    // QVERIFY and QCOMPARE return only from this helper. The caller goes on, but the test has
    // already been recorded as failed.
    QVERIFY(lrelease.waitForFinished(kWaitMs));
    QCOMPARE(lrelease.exitCode(), 0);
}

// Each offending text is printed on its own line as "where: text", so a failure names the widget.
QString Describe(const std::vector<VisibleText>& texts) {
    QStringList lines;
    for (const VisibleText& text : texts)
        lines << text.where + QStringLiteral(": ") + text.text;
    return lines.join(u'\n');
}

// The shown dialog's texts that fail `good`, and its labels and buttons cut off.
void CheckShownTexts(QWidget& window, const std::function<bool(const QString&)>& good) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::vector<VisibleText> bad;
    const std::vector<VisibleText> texts = l10n::test::VisibleTexts(&window);
    QVERIFY(!texts.empty());
    for (const VisibleText& text : texts) {
        if (!good(text.text))
            bad.push_back(text);
    }
    QVERIFY2(bad.empty(), qPrintable(QStringLiteral("not translated:\n") + Describe(bad)));
    const std::vector<VisibleText> cut = l10n::test::CutOffTexts(&window);
    QVERIFY2(cut.empty(), qPrintable(QStringLiteral("cut off:\n") + Describe(cut)));
    // The whole window, not only each text, must fit within the narrowest target screen width.
    QVERIFY2(window.width() <= kScreenWidth,
             qPrintable(QStringLiteral("%1 px wide").arg(window.width())));
}

// All four locale variables are removed first, so the child does not inherit the test's own LANG
// and sees only the ones a row gives.
QProcessEnvironment LocaleEnvironment(const QStringList& variables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QLatin1String(name));
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    return environment;
}

} // namespace

class KassgateL10nTest : public QObject {
    Q_OBJECT
private slots:
    // The test runs with LANG=bg_BG.UTF-8 and no other locale variable.
    void SystemLocaleShowsTheDialogInBulgarian() {
        // Install returns the code of the language it loaded. Here it is called without a locale,
        // so it follows the environment the test was started with.
        l10n::Translation translation;
        QCOMPARE(translation.Install(QStringLiteral("kassgate")), QStringLiteral("bg"));
        CKassgateDlg dialog;
        QCOMPARE(dialog.StartButton()->text(), QStringLiteral("&Старт"));
        QCOMPARE(dialog.findChild<QMenuBar*>("menuBar")->actions().front()->text(),
                 QStringLiteral("По&мощ"));
        QCOMPARE(dialog.PasswordEdit()->placeholderText(), QStringLiteral("няма"));
    }

    // Each language: every text shown is one of its translations, and fits.
    void EveryTranslationShowsWholeTexts_data() {
        QTest::addColumn<QString>("language");
        for (const char* language : {"bg", "ru", "uk"})
            QTest::newRow(language) << QString::fromLatin1(language);
    }
    void EveryTranslationShowsWholeTexts() {
        QFETCH(QString, language);
        l10n::Translation translation;
        // The returned code must equal the requested one, so a silent fallback to another language
        // fails the row.
        QCOMPARE(translation.Install(QStringLiteral("kassgate"), QLocale(language)), language);
        QSet<QString> translated;
        // Every translation in the language's file is accepted, whichever message it belongs to.
        // This check catches untranslated text, not text put in the wrong place.
        for (const TsMessage& message : l10n::test::ReadTs(TsPath(language)))
            translated << message.translation;
        const auto isTranslated = [&](const QString& text) { return translated.contains(text); };
        CKassgateDlg dialog;
        CheckShownTexts(dialog, isTranslated);
        CAboutDlg about;
        // The object name gives the about box's texts a recognisable location in the failure
        // report.
        about.setObjectName("about");
        // The about box's OK button is Qt's own, translated by Qt's catalog.
        const auto isTranslatedOrQts = [&](const QString& text) {
            // The OK text is looked up through Qt's own catalog at run time, so it matches
            // whatever language Qt loaded.
            return isTranslated(text) ||
                   text == QCoreApplication::translate("QPlatformTheme", "OK");
        };
        CheckShownTexts(about, isTranslatedOrQts);
    }

    void PseudoTranslationLeavesNoTextOutOrCut() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        MakePseudoTranslation(dir.path());
        l10n::Translation translation;
        // The directory is passed as a third argument, so the pseudo catalog is loaded from the
        // temporary directory instead of the installed translations.
        QCOMPARE(translation.Install(QStringLiteral("kassgate"), QLocale(QLocale::Esperanto),
                                     dir.path()),
                 QStringLiteral("eo"));
        CKassgateDlg dialog;
        CheckShownTexts(dialog, IsPseudo);
        CAboutDlg about;
        const auto isPseudoOrQts = [](const QString& text) {
            return IsPseudo(text) || text == QCoreApplication::translate("QPlatformTheme", "OK");
        };
        CheckShownTexts(about, isPseudoOrQts);
    }

    // The check itself: a text set without tr() and a label too narrow are found.
    void ChecksFindPlainAndCutTexts() {
        QWidget window;
        // The title is pseudo-marked, so the only unmarked text left is the label's.
        window.setWindowTitle(Pseudo(QStringLiteral("Title")));
        auto* plain = new QLabel(QStringLiteral("plain"), &window);
        plain->move(0, 0);
        auto* narrow = new QPushButton(Pseudo(QStringLiteral("A long button text")), &window);
        // Fixed geometry keeps the button too narrow for its caption.
        narrow->setGeometry(0, 30, 20, 20);
        window.resize(300, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList unmarked;
        for (const VisibleText& text : l10n::test::VisibleTexts(&window)) {
            if (!IsPseudo(text.text))
                unmarked << text.text;
        }
        QCOMPARE(unmarked, QStringList{QStringLiteral("plain")});
        const std::vector<VisibleText> cut = l10n::test::CutOffTexts(&window);
        QCOMPARE(cut.size(), size_t(1));
        QCOMPARE(cut.front().text, narrow->text());
    }

    void LanguagesAreThoseWithATranslation() {
        // The order is significant: English comes first, followed by the translations.
        QCOMPARE(l10n::Languages(QStringLiteral("kassgate")),
                 QStringList({"en", "bg", "ru", "uk"}));
    }

    // The program takes its language from the locale's variables, as other
    // programs do: LANGUAGE's list first, then LC_ALL, LC_MESSAGES, LANG.
    void ProgramFollowsTheLocaleVariables_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("firstLine");
        const QString english = QStringLiteral("Kassgate, the ECR server: relays the");
        const QString bulgarian = QStringLiteral("Kassgate, сървърът за касови апарати");
        const QString russian = QStringLiteral("Kassgate, сервер кассовых аппаратов");
        const QString ukrainian = QStringLiteral("Kassgate, сервер касових апаратів");
        QTest::newRow("none") << QStringList{} << english;
        QTest::newRow("C") << QStringList{"LANG=C.UTF-8"} << english;
        QTest::newRow("LANG") << QStringList{"LANG=bg_BG.UTF-8"} << bulgarian;
        QTest::newRow("LC_MESSAGES over LANG")
            << QStringList{"LANG=bg_BG.UTF-8", "LC_MESSAGES=ru_RU.UTF-8"} << russian;
        QTest::newRow("LC_ALL over both")
            << QStringList{"LANG=bg_BG.UTF-8", "LC_MESSAGES=ru_RU.UTF-8", "LC_ALL=uk_UA.UTF-8"}
            << ukrainian;
        // "fr" has no translation, so the next language in LANGUAGE's list, Ukrainian, is used.
        QTest::newRow("LANGUAGE skips a language without a translation")
            << QStringList{"LANG=bg_BG.UTF-8", "LANGUAGE=fr:uk"} << ukrainian;
        QTest::newRow("LANGUAGE prefers English")
            << QStringList{"LANG=bg_BG.UTF-8", "LANGUAGE=en_GB:bg"} << english;
        // A language with no translation falls back to English rather than to the first
        // translation available.
        QTest::newRow("unknown language") << QStringList{"LANG=de_DE.UTF-8"} << english;
    }
    void ProgramFollowsTheLocaleVariables() {
        QFETCH(QStringList, variables);
        QFETCH(QString, firstLine);
        QProcess kassgate;
        kassgate.setProcessEnvironment(LocaleEnvironment(variables));
        // --help must succeed with exit code 0, and only the start of its standard output is
        // compared.
        kassgate.start(QStringLiteral(KASSGATE_PROGRAM), {QStringLiteral("--help")});
        QVERIFY(kassgate.waitForFinished(kWaitMs));
        QCOMPARE(kassgate.exitCode(), 0);
        const QString help = QString::fromUtf8(kassgate.readAllStandardOutput());
        QVERIFY2(help.startsWith(firstLine), qPrintable(help));
    }

    // A refused command line and the probe's verdicts, in Russian.
    void ProgramMessagesFollowTheLanguage() {
        QProcess kassgate;
        kassgate.setProcessEnvironment(LocaleEnvironment({"LANG=ru_RU.UTF-8"}));
        // Port 0 is refused by the command-line check. The error goes to standard error in
        // Russian, with a hint to run --help, and the exit code is non-zero.
        kassgate.start(QStringLiteral(KASSGATE_PROGRAM), {QStringLiteral("--tcp-port=0")});
        QVERIFY(kassgate.waitForFinished(kWaitMs));
        QVERIFY(kassgate.exitCode() != 0);
        QCOMPARE(QString::fromUtf8(kassgate.readAllStandardError()),
                 QStringLiteral("--tcp-port: Введите номер TCP-порта от 1 до 65535.\n"
                                "Запустите с --help, чтобы узнать больше.\n"));
        // The same QProcess object is reused for a second run, with the environment set above
        // still in force.
        kassgate.start(QStringLiteral(KASSGATE_PROGRAM),
                       {QStringLiteral("--probe"), QStringLiteral("/nonexistent/tty")});
        QVERIFY(kassgate.waitForFinished(kWaitMs));
        // Exit code 1 comes with the probe's verdict, which goes to standard output and names the
        // path it tried.
        QCOMPARE(kassgate.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(kassgate.readAllStandardOutput()),
                 QStringLiteral("/nonexistent/tty: не удаётся открыть (отсутствует или занят "
                                "другой программой)\n"));
    }
};

QTEST_MAIN(KassgateL10nTest)
#include "KassgateL10nTest.moc"
