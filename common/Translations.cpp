/*
 * Finds which translation catalogs exist and installs one into the running application. Languages
 * reads the language names from the catalog file names. Translation::Install walks the locale's
 * preferences and keeps the first match in its two QTranslator members until it is called again or
 * destroyed.
 */
#include "common/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace l10n {

namespace {

// "bg-BG" and "bg_BG" as a file name's part: "bg_BG".
QString FilePart(const QString& uiLanguage) {
    return QString(uiLanguage).replace(u'-', u'_');
}

} // namespace

QStringList Languages(const QString& catalog, const QString& directory) {
    QStringList languages{QStringLiteral("en")};
    const QString prefix = catalog + u'_';
    const QStringList files =
        QDir(directory).entryList({prefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // Takes the part between "catalog_" and ".qm": "kassgate_bg.qm" gives "bg", and a file for
        // "en" is not listed twice.
        const QString language = file.mid(prefix.size()).chopped(3);
        if (!languages.contains(language))
            languages << language;
    }
    return languages;
}

QString Translation::Install(const QString& catalog, const QLocale& locale,
                             const QString& directory) {
    // Removing both translators first lets a second call replace the earlier choice instead of
    // stacking translators.
    QCoreApplication::removeTranslator(&program_);
    QCoreApplication::removeTranslator(&qt_);
    language_ = QStringLiteral("en");
    // uiLanguages() lists the user's choices in order ("bg-BG", "bg"), the
    // LANGUAGE list first where it is set.
    for (const QString& uiLanguage : locale.uiLanguages()) {
        const QLocale candidate(uiLanguage);
        // English needs no file, so a preferred English ends the search with the source texts.
        if (candidate.language() == QLocale::English)
            return language_;
        // load() tries "kassgate_bg_BG.qm", then "kassgate_bg.qm".
        if (!program_.load(catalog + u'_' + FilePart(uiLanguage), directory))
            continue;
        QCoreApplication::installTranslator(&program_);
        // Uses the file's own language cut at the first underscore, so "bg_BG" is reported as
        // "bg".
        language_ = program_.language().section(u'_', 0, 0);
        // Qt's own texts are optional: a missing file leaves the chosen language unchanged.
        if (qt_.load(candidate, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&qt_);
        return language_;
    }
    return language_;
}

} // namespace l10n
