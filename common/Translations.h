#pragma once
// The programs' texts in the user's language: Qt's translation files, chosen by
// the system locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) or by the user's
// setting. English is the language of the source texts and needs no file.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace l10n {

// Where the programs keep their compiled translations: "<catalog>_<lang>.qm".
inline constexpr const char* kResourceDir = ":/i18n";

// The languages a catalog can show, English first, then those it has a file
// for, by name ("en", "bg", "ru", "uk").
QStringList Languages(const QString& catalog, const QString& directory = kResourceDir);

// The translation installed in the running application. It is removed when the
// object ends, so it must end before the application does.
class Translation {
public:
    Translation() = default;
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    // Installs the catalog for the first of the locale's languages that is English
    // or has a file in `directory`, together with Qt's own texts of that language
    // (standard buttons, context menus) where the system has them. A language
    // preferred to the others is taken before them, English too. Returns the
    // language shown, as Language() does. Needs a QCoreApplication.
    QString Install(const QString& catalog, const QLocale& locale = QLocale::system(),
                    const QString& directory = kResourceDir);

    // "bg", "ru", ...; "en" when the source texts show.
    const QString& Language() const { return language_; }

private:
    QTranslator program_;
    QTranslator qt_;
    QString language_ = QStringLiteral("en");
};

} // namespace l10n
