// The window's menus and the actions they hold.
#include "tool/gui/Main.h"

#include "tool/gui/Icons.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace tillora {

// The captions carry their mnemonics ("&"), so that every command is a few
// keys away: Alt+F N is New, Alt+C M the model dialog.
void TfmMain::CreateMenus() {
    // Builds the four top-level menus in order: File, Edit, Configuration, Help. Each action
    // pointer is kept in a member so other methods can enable or disable it, as pcFramesChange and
    // UpdateUndoActions do. Each menu's and action's object name repeats its member name, so Qt's
    // findChild can find it by that name.
    miFile = menuBar()->addMenu(QStringLiteral("&File"));
    miFile->setObjectName("miFile");
    acNew = AddAction(miFile, "acNew", "&New", "document-new", &TfmMain::acNewExecute,
                      QKeySequence(Qt::CTRL | Qt::Key_N));
    acOpen = AddAction(miFile, "acOpen", "&Open...", "document-open", &TfmMain::acOpenExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_O));
    acSave = AddAction(miFile, "acSave", "&Save", "document-save", &TfmMain::acSaveExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_S));
    acSaveAs =
        AddAction(miFile, "acSaveAs", "Save &As...", "document-save-as", &TfmMain::acSaveAsExecute);
    miFile->addSeparator();
    acImportPriceList = AddAction(miFile, "acImportPriceList", "&Import price list...",
                                  "document-open", &TfmMain::acImportPriceListExecute);
    acExport =
        AddAction(miFile, "acExport", "&Export...", "document-export", &TfmMain::acExportExecute);
    acChangePrices = AddAction(miFile, "acChangePrices", "&Change prices...", "document-edit",
                               &TfmMain::acChangePricesExecute);
    acWriteChanged = AddAction(miFile, "acWriteChanged", "&Write changed rows",
                               "tillora-write-selected", &TfmMain::acWriteChangedExecute);
    acFind = AddAction(miFile, "acFind", "&Find...", "edit-find", &TfmMain::acFindExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_F));
    acFindNext = AddAction(miFile, "acFindNext", "Fin&d next", "edit-find",
                           &TfmMain::acFindNextExecute, QKeySequence(Qt::Key_F3));
    miFile->addSeparator();
    acBackupEcr = AddAction(miFile, "acBackupEcr", "&Back up ECR...", "tillora-backup",
                            &TfmMain::acBackupEcrExecute);
    acRestoreEcr = AddAction(miFile, "acRestoreEcr", "&Restore ECR...", "tillora-restore",
                             &TfmMain::acRestoreEcrExecute);
    acSalesHistory = AddAction(miFile, "acSalesHistory", "Sales &history...", "tillora-report",
                               &TfmMain::acSalesHistoryExecute);
    acCollectNow = AddAction(miFile, "acCollectNow", "Co&llect now", "tillora-report",
                             &TfmMain::acCollectNowExecute);
    miFile->addSeparator();
    // Calls that give no shortcut rely on the default of AddAction's last parameter. An empty
    // QKeySequence leaves the action without a key.
    acExit = AddAction(miFile, "acExit", "E&xit", "application-exit", &TfmMain::acExitExecute);

    miEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    miEdit->setObjectName("miEdit");
    acUndo = AddAction(miEdit, "acUndo", "&Undo", "edit-undo", &TfmMain::acUndoExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_Z));
    acRedo = AddAction(miEdit, "acRedo", "&Redo", "edit-redo", &TfmMain::acRedoExecute,
                       QKeySequence(Qt::CTRL | Qt::Key_Y));

    miConfig = menuBar()->addMenu(QStringLiteral("&Configuration"));
    miConfig->setObjectName("miConfig");
    acServerCfg = AddAction(miConfig, "acServerCfg", "ECR &Server", "network-server",
                            &TfmMain::acServerCfgExecute);
    acChooseEcrModel = AddAction(miConfig, "acChooseEcrModel", "ECR &Model", "tillora-ecr-model",
                                 &TfmMain::acChooseEcrModelExecute);
    acChangeEcrLogNo = AddAction(miConfig, "acChangeEcrLogNo", "ECR &Log. No.",
                                 "tillora-ecr-number", &TfmMain::acChangeEcrLogNoExecute);

    miHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    miHelp->setObjectName("miHelp");
    // The Help entry goes through the same AddAction path as every command, so it is guarded and
    // window-owned like the rest.
    miAbout = AddAction(miHelp, "miAbout", "&About", "help-about", &TfmMain::miAboutClick);
}

// The window (this) is the action's parent, so the action is deleted with the window, not with the
// menu. The handler is a pointer to a parameterless TfmMain member, so any such method can be
// bound to a menu entry.
QAction* TfmMain::AddAction(QMenu* menu, const char* name, const char* caption, const char* icon,
                            void (TfmMain::*handler)(), QKeySequence shortcut) {
    auto* action = new QAction(ThemeIcon(icon), QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromUtf8(name));
    action->setShortcut(shortcut);
    // The outer lambda copies this and handler, so it stays valid for as long as the connection
    // exists. On each trigger it calls the bound member inside Guarded. The inner [&] only borrows
    // those copies for the length of that one call.
    connect(action, &QAction::triggered, this,
            [this, handler] { Guarded([&] { (this->*handler)(); }); });
    menu->addAction(action);
    return action;
}

} // namespace tillora
