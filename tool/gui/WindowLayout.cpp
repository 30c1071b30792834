#include "tool/gui/WindowLayout.h"

#include <QMainWindow>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>

namespace tillora {

namespace {

const QString kGroup = QStringLiteral("Window");
const QString kGeometry = QStringLiteral("Geometry");
const QString kSplitter = QStringLiteral("Splitter");
const QString kPage = QStringLiteral("Page");

} // namespace

void SaveWindowLayout(QSettings& ini, const QMainWindow& window, const QSplitter& splitter,
                      const QString& pageName) {
    ini.beginGroup(kGroup);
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
    if (!geometry.isEmpty())
        window.restoreGeometry(geometry);
    if (!state.isEmpty())
        splitter.restoreState(state);
    for (int i = 0; i < pages.count(); ++i)
        if (!pageName.isEmpty() && pages.widget(i)->objectName() == pageName)
            pages.setCurrentIndex(i);
}

} // namespace tillora
