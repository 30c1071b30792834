#pragma once
// The main window's layout kept between runs in its settings file, in a
// section of its own ("Window"): the geometry, the splitter between the page
// list and the pages, and the page shown (by its name).
#include <QString>

class QMainWindow;
class QSettings;
class QSplitter;
class QTabWidget;

namespace tillora {

void SaveWindowLayout(QSettings& ini, const QMainWindow& window, const QSplitter& splitter,
                      const QString& pageName);
// Restores what SaveWindowLayout kept; the page by the object name of its
// tab's widget. Nothing kept: nothing changes.
void RestoreWindowLayout(QSettings& ini, QMainWindow& window, QSplitter& splitter,
                         QTabWidget& pages);

} // namespace tillora
