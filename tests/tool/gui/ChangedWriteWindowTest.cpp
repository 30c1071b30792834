// "Write changed rows" of the window against a real kassgate with its
// simulated register: a whole read remembered, only the edited rows sent
// and their marks cleared, a refused write that remembers nothing, and
// the refusal when the register was changed behind the remembered state.
#include "tests/support/KassgateProcess.h"
#include "tests/tool/gui/WindowSupport.h"
#include "tool/gui/GridProxy.h"
#include "tool/gui/Main.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageView.h"
#include "tool/gui/SmallProgressForm.h"
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/catalog/PageCatalog.h"
#include "tool/exchange/LastKnownState.h"
#endif

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tillora;

namespace {

constexpr int kDemoItems = 327; // the simulated register's items

struct Window {
    Window(const QString& ini) {
        MainDialogs dialogs;
        dialogs.MsgBox = [this](const MsgBoxRequest& request) {
            if (request.Kind == mkError) {
                Errors.push_back(request.Text);
                return kIdOk;
            }
            Messages.push_back(request.Text);
            return Yes ? kIdYes : kIdNo;
        };
        main = std::make_unique<TfmMain>(ini, &CreatePage, dialogs);
        main->show();
        test::ShowTab(*main, "Items");
    }
    TPageView* View() const { return main->CurrentView(); }
    MemTable& Table() const { return main->CurrentPage()->MemTable; }
    void Trigger(const char* action) {
        QAction* found = View()->findChild<QAction*>(action);
        QVERIFY(found != nullptr);
        found->trigger();
    }
    RegisterPlace Place() const {
        const Settings& settings = main->MainSettings();
        return {settings.ServerIP, settings.ServerPort, settings.EcrLogNo, "items"};
    }
    // Sets the price of table row `row`.
    void SetPrice(int row, const std::string& price) {
        Table().SetRecNo(row + 1);
        Table().Edit();
        Table().FieldByName("Prc").SetText(price);
        Table().Post();
    }
    std::string PriceOf(std::int64_t plu) {
        return Table().Locate("PLU", Value(plu)) ? Table().FieldByName("Prc").AsText() : "gone";
    }
    int MarkedRows() const {
        int marked = 0;
        for (int row = 0; row < Table().RecordCount(); ++row)
            marked += View()->RowUnwritten(row) ? 1 : 0;
        return marked;
    }

    std::unique_ptr<TfmMain> main;
    std::vector<std::string> Errors;
    std::vector<std::string> Messages;
    bool Yes = true; // the answer to every question
};

QString WriteSettings(const QTemporaryDir& dir, quint16 port) {
    return test::WriteServerSettings(dir, "changed.INI", port);
}

} // namespace

class ChangedWriteWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void onlyTheEditedRowsAreSent();
    void aRefusedWriteRemembersNothing();
    void aChangeBehindTheStateRefusesTheWrite();

private:
    QTemporaryDir dir_;
};

void ChangedWriteWindowTest::init() {
    // Each case knows nothing of the register at first.
    static int n = 0;
    qputenv("XDG_STATE_HOME", dir_.filePath(QString("state%1").arg(++n)).toLocal8Bit());
}

void ChangedWriteWindowTest::onlyTheEditedRowsAreSent() {
    const test::KassgateProcess kassgate;
    Window w(WriteSettings(dir_, static_cast<quint16>(kassgate.Port())));
    // Nothing known of the register yet.
    w.main->acWriteChanged->trigger();
    QCOMPARE(w.Errors.size(), std::size_t{1});
    QVERIFY(QString::fromStdString(w.Errors.back()).contains("write it whole first"));
    w.Errors.clear();

    w.Trigger("acReadAllItems");
    QCOMPARE(w.Errors, std::vector<std::string>{});
    QCOMPARE(w.Table().RecordCount(), kDemoItems);
    QVERIFY(QFile::exists(QString::fromStdString(LastKnownState::PathOf(w.Place()))));
    QCOMPARE(w.MarkedRows(), 0);

    const std::int64_t fifth = w.Table().RowValue(5, 0).AsInteger();
    const std::int64_t hundredth = w.Table().RowValue(100, 0).AsInteger();
    w.SetPrice(5, "12.34");
    w.SetPrice(100, "0.99");
    QCOMPARE(w.MarkedRows(), 2);
    QVERIFY(w.View()->RowUnwritten(5) && w.View()->RowUnwritten(100));

    test::ProgressWatcher watcher;
    w.Messages.clear();
    w.main->acWriteChanged->trigger();
    QCOMPARE(w.Errors, std::vector<std::string>{});
    // One question of the window's own, then the figures.
    QCOMPARE(w.Messages.size(), std::size_t{2});
    QVERIFY(QString::fromStdString(w.Messages.front()).startsWith("Write the rows changed"));
    QCOMPARE(w.Messages.back(), std::string("2 rows written; 325 unchanged rows not sent."));
    // The sample read back, then the two rows written.
    QCOMPARE(watcher.Captions.size(), qsizetype(2));
    QCOMPARE(w.MarkedRows(), 0);

    // Written again: nothing left to send.
    w.main->acWriteChanged->trigger();
    QVERIFY(QString::fromStdString(w.Messages.back()).contains("nothing sent"));

    // The register holds the new prices.
    w.Trigger("acReadAllItems");
    QCOMPARE(w.PriceOf(fifth), std::string("12.34"));
    QCOMPARE(w.PriceOf(hundredth), std::string("0.99"));
    QCOMPARE(w.Table().RecordCount(), kDemoItems);
}

void ChangedWriteWindowTest::aRefusedWriteRemembersNothing() {
    const test::KassgateProcess kassgate;
    Window w(WriteSettings(dir_, static_cast<quint16>(kassgate.Port())));
    w.Trigger("acReadAllItems");
    QCOMPARE(w.Table().RecordCount(), kDemoItems);
    w.SetPrice(7, "7.77");
    // "Write all" refused: the register did not get the page's rows.
    w.Yes = false;
    w.Trigger("acWriteAllItems");
    QCOMPARE(w.MarkedRows(), 1);
    w.Yes = true;
    w.main->acWriteChanged->trigger();
    QCOMPARE(w.Errors, std::vector<std::string>{});
    QCOMPARE(w.Messages.back(), std::string("1 rows written; 326 unchanged rows not sent."));
}

void ChangedWriteWindowTest::aChangeBehindTheStateRefusesTheWrite() {
    const test::KassgateProcess kassgate;
    Window w(WriteSettings(dir_, static_cast<quint16>(kassgate.Port())));
    w.Trigger("acReadAllItems");
    QCOMPARE(w.Table().RecordCount(), kDemoItems);
    const std::int64_t first = w.Table().RowValue(0, 0).AsInteger();
    const std::string firstPrice = w.Table().RowValue(0, w.Table().FieldIndex("Prc")).AsText();
    const std::int64_t third = w.Table().RowValue(3, 0).AsInteger();
    const std::string thirdPrice = w.Table().RowValue(3, w.Table().FieldIndex("Prc")).AsText();

    // The first item written alone with another price: a write of some rows
    // is no whole page, so the remembered state stays as it was.
    w.SetPrice(0, "77.77");
    w.View()->DBG()->selectionModel()->select(
        w.View()->GridIndex(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w.Trigger("acWriteSelectedItems");
    QCOMPARE(w.Errors, std::vector<std::string>{});
    w.SetPrice(0, firstPrice);
    w.SetPrice(3, "3.33");

    w.main->acWriteChanged->trigger();
    QCOMPARE(w.Errors.size(), std::size_t{1});
    const QString error = QString::fromStdString(w.Errors.back());
    QVERIFY2(error.contains(QString("PLU %1: not as it was written").arg(first)),
             qPrintable(error));
    QVERIFY(error.contains("The ECR was changed since "));
    QVERIFY(error.contains("read it again or write all."));
    // Nothing was sent, and the row stays marked.
    QVERIFY(w.View()->RowUnwritten(3));
    w.Trigger("acReadAllItems");
    QCOMPARE(w.PriceOf(third), thirdPrice);
    QCOMPARE(w.PriceOf(first), std::string("77.77"));
}

QTEST_MAIN(ChangedWriteWindowTest)
#include "ChangedWriteWindowTest.moc"
