// The IP configuration page in its view: the form in the grid's place, the
// masked fields, typing into the page, the page's texts back into the
// fields, and the commands from the tool bar; the parameter pages' record grid.
#include "tool/gui/IpAddressView.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageView.h"
#include "tool/gui/PageViewFactory.h"
#include "tool/operations/TableOperations.h"
#include "tool/pages/FrameIPAddress.h"
#include "tool/pages/FrameTable2QX700PLUS.h"
#include "tool/pages/PageSetup.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace tillora;

namespace {

// An IP page in a shown view. Errors are collected in `errors`, and yes/no questions go to the
// scripted host, which counts them in Questions.
struct Fixture {
    test::ScriptedHost host;
    TfrmFrameIpAddress page{host, PageNamed("ip")};
    std::vector<std::string> errors;
    std::unique_ptr<TPageView> view;

    Fixture() {
        SetupPage(page, ModelList[0], 2);
        TPageView::Services services;
        services.ShowError = [this](const std::string& message) { errors.push_back(message); };
        services.AskYesNo = [this](const std::string& text) { return host.AskYesNo(text); };
        view.reset(CreatePageView(page, services));
        view->resize(700, 400);
        view->show();
    }
    // qobject_cast yields null when the view's body is not an IP form, which the first test
    // checks.
    TIpAddressView* Form() const { return qobject_cast<TIpAddressView*>(view->Body()); }
    // Looks up a field by object name anywhere under the view.
    QLineEdit* Edit(const char* name) const { return view->findChild<QLineEdit*>(name); }
};

} // namespace

class IpAddressViewTest : public QObject {
    Q_OBJECT
private slots:
    void FormTakesTheGridsPlace() {
        Fixture f;
        QVERIFY(f.Form() != nullptr);
        QVERIFY(f.Form()->isVisible());
        QVERIFY(!f.view->DBG()->isVisible());
        QCOMPARE(f.Form()->objectName(), QString("Panel2"));
        // The five fields in the order the page indexes its addresses: the gateway is Address(2).
        const char* const edits[] = {"eIPAddress", "eSubnetmask", "eGateway", "eDNS", "eSecDNS"};
        const char* const labels[][2] = {{"Label9", "IPAddress:"},
                                         {"Label10", "Subnet mask:"},
                                         {"Label11", "Default Gateway:"},
                                         {"Label12", "Preferred DNS:"},
                                         {"Label13", "Alternative DNS:"}};
        for (int i = 0; i < 5; ++i) {
            QLineEdit* edit = f.Edit(edits[i]);
            QVERIFY(edit != nullptr);
            QCOMPARE(edit, f.Form()->Edit(static_cast<std::size_t>(i)));
            // Four groups of three places joined by dots make 15 characters. An empty address
            // shows a 0 and two blanks in each group.
            QCOMPARE(edit->displayText(), QString("0  .0  .0  .0  "));
            QCOMPARE(edit->maxLength(), 15);
            auto* label = f.view->findChild<QLabel*>(labels[i][0]);
            QVERIFY(label != nullptr);
            QCOMPARE(label->text(), QString(labels[i][1]));
            QCOMPARE(label->buddy(), edit);
        }
        // Tool bar and menu: read, a separator, write.
        QList<QAction*> menu = f.view->PopupMenu()->actions();
        QCOMPARE(menu.size(), 3);
        QCOMPARE(menu[0]->objectName(), QString("acReadIP"));
        QVERIFY(menu[1]->isSeparator());
        QCOMPARE(menu[2]->objectName(), QString("acWriteIP"));
        QCOMPARE(menu[2]->text(), QString("Write of IP settings in ECR"));
        QVERIFY(f.view->findChild<QToolBar*>("ToolBar_ToolBar20") != nullptr);
    }

    // The mask takes digits and blanks only, and the page gets the text as
    // the field shows it.
    void TypingGoesToThePage() {
        Fixture f;
        QLineEdit* edit = f.Edit("eGateway");
        edit->setFocus();
        edit->selectAll();
        // "10" fills two places of the first group and the mask drops the 'x'. The '.' jumps to
        // the second group, so the first group keeps a blank third place; the last group gets the
        // "1".
        QTest::keyClicks(edit, "10x.0.0.1");
        QCOMPARE(edit->displayText(), QString("10 .0  .0  .1  "));
        // The page receives the text with its blanks, exactly as shown.
        QCOMPARE(QString::fromStdString(f.page.Address(2)), edit->displayText());
        edit->selectAll();
        // Twelve digits fill all four groups, so the page receives no blanks. The IP address
        // field, Address(0), is left untouched.
        QTest::keyClicks(edit, "192168001254");
        QCOMPARE(QString::fromStdString(f.page.Address(2)), QString("192.168.001.254"));
        QCOMPARE(QString::fromStdString(f.page.Address(0)), QString("0  .0  .0  .0  "));
    }

    void ThePagesTextsComeBackIntoTheFields() {
        Fixture f;
        f.page.ShowIpSettings("192.168.001.010", "255.255.255.000", "10.0.0.1", "",
                              "0  .0  .0  .0  ");
        QCOMPARE(f.Edit("eIPAddress")->displayText(), QString("192.168.001.010"));
        QCOMPARE(f.Edit("eSubnetmask")->displayText(), QString("255.255.255.000"));
        QCOMPARE(f.Edit("eGateway")->displayText(), QString("010.000.000.001"));
        QCOMPARE(f.Edit("eDNS")->displayText(), QString("   .   .   .   "));
        QCOMPARE(f.Edit("eSecDNS")->displayText(), QString("0  .0  .0  .0  "));
    }

    void ReadAndWriteFromTheToolBar() {
        Fixture f;
        std::vector<std::string> sent;
        // Stands in for the register. A read fills its rows with one record and "D", and any other
        // operation's rows are kept in `sent`. OnDone runs at once, so each trigger below finishes
        // before the next line.
        f.host.Run = [&](TEcrCommThread& operation) {
            if (dynamic_cast<TReadAllRecInTable*>(&operation) != nullptr)
                *operation.Rows = {"1;192.168.001.010;255.255.255.000;192.168.001.001;"
                                   "008.008.008.008;000.000.000.000;",
                                   "D"};
            else
                sent = *operation.Rows;
            operation.OnDone();
        };
        f.view->findChild<QAction*>("acReadIP")->trigger();
        // The preferred DNS is the fourth address in the record that was read.
        QCOMPARE(f.Edit("eDNS")->displayText(), QString("008.008.008.008"));

        QLineEdit* edit = f.Edit("eSecDNS");
        edit->selectAll();
        QTest::keyClicks(edit, "001001001001");
        f.view->findChild<QAction*>("acWriteIP")->trigger();
        // Writing asks one question, and with the scripted host's answer it sends one row. That
        // row holds the addresses read earlier, with the alternative DNS replaced by the typed
        // one.
        QCOMPARE(f.host.Questions.size(), std::size_t(1));
        QVERIFY(sent.size() == 1);
        QCOMPARE(QString::fromStdString(sent[0]),
                 QString("1;192.168.001.010;255.255.255.000;192.168.001.001;008.008.008.008;"
                         "001.001.001.001;"));

        // A group above 255 is refused with the field's name; nothing is sent.
        sent.clear();
        edit = f.Edit("eSubnetmask");
        edit->selectAll();
        // 256 in the third group is above 255. The error starts with the field's label and no
        // question is asked, so Questions stays at 1 and nothing is sent.
        QTest::keyClicks(edit, "255255256000");
        f.view->findChild<QAction*>("acWriteIP")->trigger();
        QCOMPARE(f.errors.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(f.errors[0]).startsWith("Subnet mask:"));
        QVERIFY(sent.empty());
        QCOMPARE(f.host.Questions.size(), std::size_t(1));
    }

    // The configuration page: one grid line per field, only Value typed into.
    void ParameterPageShowsItsRowsInTheGrid() {
        // A parameter page built on its own, without the IP fixture.
        test::ScriptedHost host;
        TfrmFrameTable2QX700PLUS page(host, PageNamed("configuration"));
        SetupPage(page, ModelList[0], 2);
        std::vector<std::string> errors;
        TPageView::Services services;
        services.ShowError = [&](const std::string& message) { errors.push_back(message); };
        std::unique_ptr<TPageView> view(CreatePageView(page, services));
        view->show();
        // No form is put in the grid's place.
        QVERIFY(view->Body() == nullptr);
        TMemTableModel* model = view->Model();
        // Fifteen parameter rows in three columns: the description is in column 1 and the value in
        // column 2.
        QCOMPARE(model->rowCount(), 15);
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->data(model->index(13, 1)).toString(),
                 QString("Auto Power Off in REG mode between the receipts"));
        // Only the value column takes typing.
        QVERIFY(!(model->flags(model->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
        // "ECR Type" is the register's own: shown, never typed into.
        QCOMPARE(model->data(model->index(1, 1)).toString(), QString("ECR Type"));
        // Row 1 stays read-only even in the value column, while row 2's value can be typed.
        QVERIFY(!(model->flags(model->index(1, 2)) & Qt::ItemIsEditable));
        QVERIFY(model->flags(model->index(2, 2)) & Qt::ItemIsEditable);
        // A value's cell tells what it takes, for "Invalid value!" to be mended.
        QCOMPARE(model->data(model->index(0, 2), Qt::ToolTipRole).toString(),
                 QString("Allowed values: 1 to 99."));
        QCOMPARE(model->data(model->index(2, 2), Qt::ToolTipRole).toString(),
                 QString("Allowed values: 0 to 1."));
        // The descriptions are shown whole: the column is as wide as the longest.
        QVERIFY(view->DBG()->columnWidth(1) >=
                view->DBG()->fontMetrics().horizontalAdvance(
                    "Auto Power Off in REG mode between the receipts"));

        // A refused value shows "Invalid value!" and the row stays in edit.
        QVERIFY(model->setData(model->index(0, 2), QString("100")));
        // 100 is outside row 0's range of 1 to 99, so posting shows one error and leaves the row
        // in edit. CancelRow ends the edit so that 42 can be posted without a further error.
        view->PostRow();
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(errors[0]), QString("Invalid value!"));
        QVERIFY(page.MemTable.Editing());
        view->CancelRow();
        QVERIFY(model->setData(model->index(0, 2), QString("42")));
        view->PostRow();
        QCOMPARE(errors.size(), std::size_t(1));
        QCOMPARE(page.ValueOf(1), Value(42));
        // No new row below the last one.
        view->Last();
        view->AppendRow();
        QCOMPARE(page.MemTable.RecordCount(), 15);
    }
};

// Builds the main function that runs every private slot of the test in declaration order.
QTEST_MAIN(IpAddressViewTest)
#include "IpAddressViewTest.moc"
