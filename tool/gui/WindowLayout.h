#pragma once
// The main window's layout kept between runs in its settings file, in a
// section of its own ("Window"): the geometry, the splitter between the page
// list and the pages, and the page shown (by its name).
#include <QString>

#include <map>
#include <string>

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

// The widths the user gave a page's columns, by field name, kept in the same
// section under the page's name.
void SaveColumnWidths(QSettings& ini, const QString& pageName,
                      const std::map<std::string, int>& widths);
std::map<std::string, int> ColumnWidths(QSettings& ini, const QString& pageName);

} // namespace tillora
