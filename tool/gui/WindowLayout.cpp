/*
 * Keeps the main window's geometry, splitter state and current page, and each page's column
 * widths, in the settings' Window group. Binary states are stored as Base64 text; the widths of a
 * page as one space-separated string of field=width pairs under "Columns." plus the page name.
 * Reading back skips whatever is missing or malformed, so a new or hand-edited settings file
 * leaves the defaults in place.
 */
#include "tool/gui/WindowLayout.h"

#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>

namespace tillora {

namespace {

const QString kGroup = QStringLiteral("Window");
const QString kGeometry = QStringLiteral("Geometry");
const QString kSplitter = QStringLiteral("Splitter");
const QString kPage = QStringLiteral("Page");
const QString kColumns = QStringLiteral("Columns.");

} // namespace

void SaveWindowLayout(QSettings& ini, const QMainWindow& window, const QSplitter& splitter,
                      const QString& pageName) {
    ini.beginGroup(kGroup);
    // Base64 stores the binary state as printable text in the settings file.
    ini.setValue(kGeometry, window.saveGeometry().toBase64());
    ini.setValue(kSplitter, splitter.saveState().toBase64());
    ini.setValue(kPage, pageName);
    ini.endGroup();
}

void RestoreWindowLayout(QSettings& ini, QMainWindow& window, QSplitter& splitter,
                         QTabWidget& pages) {
    ini.beginGroup(kGroup);
    const QByteArray geometry = QByteArray::fromBase64(ini.value(kGeometry).toByteArray());
    const QByteArray state = QByteArray::fromBase64(ini.value(kSplitter).toByteArray());
    const QString pageName = ini.value(kPage).toString();
    ini.endGroup();
    // An empty array means nothing was kept or it did not decode, and the window keeps its size
    // and place.
    if (!geometry.isEmpty())
        window.restoreGeometry(geometry);
    if (!state.isEmpty())
        splitter.restoreState(state);
    // An empty or unknown page name leaves the current tab as it is.
    for (int i = 0; i < pages.count(); ++i)
        if (!pageName.isEmpty() && pages.widget(i)->objectName() == pageName)
            pages.setCurrentIndex(i);
}

void SaveColumnWidths(QSettings& ini, const QString& pageName,
                      const std::map<std::string, int>& widths) {
    QStringList texts;
    for (const auto& [field, width] : widths)
        texts << QString::fromStdString(field) + QLatin1Char('=') + QString::number(width);
    ini.beginGroup(kGroup);
    // No widths removes the key instead of keeping an empty one.
    if (texts.isEmpty())
        ini.remove(kColumns + pageName);
    else
        ini.setValue(kColumns + pageName, texts.join(QLatin1Char(' ')));
    ini.endGroup();
}

std::map<std::string, int> ColumnWidths(QSettings& ini, const QString& pageName) {
    ini.beginGroup(kGroup);
    const QString text = ini.value(kColumns + pageName).toString();
    ini.endGroup();
    std::map<std::string, int> widths;
    for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The last '=' splits the pair, so a field name may hold '=': "a=b=120" is field "a=b",
        // width 120. A pair without '=' gives -1 and is dropped by the test at > 0.
        const qsizetype at = pair.lastIndexOf(QLatin1Char('='));
        bool number = false;
        const int width = pair.mid(at + 1).toInt(&number);
        // A width that is not a number or lies outside 1..9999 is dropped.
        if (at > 0 && number && width > 0 && width < 10000)
            widths[pair.left(at).toStdString()] = width;
    }
    return widths;
}

} // namespace tillora
