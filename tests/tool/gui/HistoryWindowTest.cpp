// The sales history window over a database the test fills.
#include "tool/gui/HistoryWindow.h"
#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistoryStore.h"

#include <QAbstractItemModelTester>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

namespace tillora {

class HistoryWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::string database;

    static PageReport Departments(double first, double second) {
        return {"departments-report",
                {{"QTY", "Quantity", 3}, {"Sum", "Turnover", 2}},
                {{1,
                  "Bread",
                  {Fixed::FromInt(1), Fixed::FromRaw(static_cast<std::int64_t>(first * 10000))}},
                 {2,
                  "",
                  {Fixed::FromInt(2), Fixed::FromRaw(static_cast<std::int64_t>(second * 10000))}}}};
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        database = dir.filePath("history.sqlite").toStdString();
        THistoryDatabase db(database);
        THistoryStore store(db);
        const QDateTime day(QDate(2026, 3, 2), QTime(21, 30), Qt::UTC);
        store.Store({{"north", "10.0.0.1", 4999, 1}, day, "v", {Departments(10, 1)}});
        store.Store({{"south", "10.0.0.2", 4999, 1}, day, "v", {Departments(5, 2)}});
        store.Store({{"north", "10.0.0.1", 4999, 1}, day.addDays(31), "v", {Departments(7, 3)}});
    }

    void showsTheHistoryAsAGridAndLines() {
        THistoryWindow window(database);
        QVERIFY(window.OpenDatabase());
        auto* registers = window.findChild<QListWidget*>("lbRegisters");
        QCOMPARE(registers->count(), 2);
        QAbstractItemModelTester tester(window.Model());
        auto* report = window.findChild<QComboBox*>("cbReport");
        report->setCurrentIndex(report->findData(QStringLiteral("departments-report")));
        window.findChild<QComboBox*>("cbBy")->setCurrentIndex(2); // month
        window.findChild<QDateEdit*>("edFrom")->setDate(QDate(2026, 3, 1));
        window.findChild<QDateEdit*>("edTo")->setDate(QDate(2026, 4, 30));
        window.ShowHistory();

        // Two months, two departments: the registers summed.
        QCOMPARE(window.Model()->rowCount(), 4);
        QCOMPARE(window.Model()->horizontalHeaderItem(3)->text(), QStringLiteral("Quantity"));
        QCOMPARE(window.Model()->item(0, 2)->text(), QStringLiteral("Bread"));
        QCOMPARE(window.Model()->item(0, 4)->text(), QStringLiteral("15.00"));
        QCOMPARE(window.findChild<QComboBox*>("cbFigure")->currentText(),
                 QStringLiteral("Turnover"));
        QCOMPARE(window.Chart()->series().size(), 2); // a line per department

        window.findChild<QCheckBox*>("chPerRegister")->setChecked(true);
        QCOMPARE(window.Chart()->series().size(), 2); // a line per register
        QCOMPARE(window.Chart()->series()[0]->name(), QStringLiteral("north"));

        registers->item(1)->setCheckState(Qt::Unchecked); // south left out
        window.ShowHistory();
        QCOMPARE(window.Chart()->series().size(), 1);
        QCOMPARE(window.Model()->rowCount(), 4); // north in March and April

        const QString pdf = dir.filePath("history.pdf");
        window.SavePdf(pdf);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
    }
};

} // namespace tillora

QTEST_MAIN(tillora::HistoryWindowTest)
#include "HistoryWindowTest.moc"
