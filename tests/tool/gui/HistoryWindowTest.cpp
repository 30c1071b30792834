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
#include <QLineSeries>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

namespace tillora {

// Fills one SQLite history file once in initTestCase and opens it anew in each test through its
// own THistoryWindow. The third test opens a different file in the same temporary directory that
// nothing has filled.
class HistoryWindowTest : public QObject {
    Q_OBJECT

private:
    // Holds both database files and the saved PDF, and is removed together with the test object.
    QTemporaryDir dir;
    std::string database;

    // Builds a departments report with two rows: department 1 named Bread and department 2 with no
    // name, with quantities 1 and 2. Each turnover is passed to Fixed::FromRaw scaled by 10000, so
    // a turnover of 10 becomes the raw value 100000.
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
        // The three snapshots the window reads: north and south on 2 March, and north again 31
        // days later on 2 April. Department 1 turns over 10, 5 and 7, and department 2 turns over
        // 1, 2 and 3.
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
        // Index 2 of the grouping box is by month. The range below covers March and April.
        window.findChild<QComboBox*>("cbBy")->setCurrentIndex(2); // month
        window.findChild<QDateEdit*>("edFrom")->setDate(QDate(2026, 3, 1));
        window.findChild<QDateEdit*>("edTo")->setDate(QDate(2026, 4, 30));
        window.ShowHistory();

        // Two months, two departments: the registers summed.
        QCOMPARE(window.Model()->rowCount(), 4);
        // Column 3 carries the report's "Quantity" title, and column 4 holds the turnover.
        QCOMPARE(window.Model()->horizontalHeaderItem(3)->text(), QStringLiteral("Quantity"));
        QCOMPARE(window.Model()->item(0, 2)->text(), QStringLiteral("Bread"));
        // Bread in March sums north's 10 and south's 5 from the snapshots stored above.
        QCOMPARE(window.Model()->item(0, 4)->text(), QStringLiteral("15.00"));
        QCOMPARE(window.findChild<QComboBox*>("cbFigure")->currentText(),
                 QStringLiteral("Turnover"));
        QCOMPARE(window.Chart()->series().size(), 2); // a line per department

        window.findChild<QCheckBox*>("chPerRegister")->setChecked(true);
        // With per register checked, the two lines stand for north and south instead of the two
        // departments.
        QCOMPARE(window.Chart()->series().size(), 2); // a line per register
        QCOMPARE(window.Chart()->series()[0]->name(), QStringLiteral("north"));

        // With south unchecked, only north's line remains. The grid still has four rows because
        // north alone has both months for both departments.
        registers->item(1)->setCheckState(Qt::Unchecked); // south left out
        window.ShowHistory();
        QCOMPARE(window.Chart()->series().size(), 1);
        QCOMPARE(window.Model()->rowCount(), 4); // north in March and April

        const QString pdf = dir.filePath("history.pdf");
        window.SavePdf(pdf);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A PDF file begins with these five bytes.
        QVERIFY(file.read(5) == "%PDF-");
        // The print says what it shows.
        QProcess text;
        // Needs the pdftotext program to be found. If it does not start or run within 60 seconds,
        // waitForFinished returns false and the test fails.
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString words = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(words.contains(QStringLiteral("Departments report - Turnover")),
                 qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral("From 2026-03-01 to 2026-04-30, by month")),
                 qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral("Registers: north")), qPrintable(words));
        QVERIFY(window.EmptyNote()->isHidden());
    }

    // Days without a snapshot are no zeros: the lines break there.
    void daysWithoutASnapshotAreGaps() {
        THistoryWindow window(database);
        QVERIFY(window.OpenDatabase());
        auto* report = window.findChild<QComboBox*>("cbReport");
        report->setCurrentIndex(report->findData(QStringLiteral("departments-report")));
        // Index 0 of the grouping box is by day.
        window.findChild<QComboBox*>("cbBy")->setCurrentIndex(0); // day
        window.findChild<QDateEdit*>("edFrom")->setDate(QDate(2026, 3, 1));
        window.findChild<QDateEdit*>("edTo")->setDate(QDate(2026, 4, 30));
        window.findChild<QCheckBox*>("chPerRegister")->setChecked(true);
        // north on 2 March and 2 April, a month apart: two points, no line
        // through the days between; south on 2 March: one point.
        QCOMPARE(window.Chart()->series().size(), 3);
        // The days without a snapshot split north into separate series, so every series in the
        // chart holds exactly one point.
        for (QAbstractSeries* series : window.Chart()->series())
            QCOMPARE(static_cast<QLineSeries*>(series)->count(), 1);
    }

    // The fresh file has no snapshots, so the window shows its empty note with a collect button.
    // OnCollect must be set before OpenDatabase for the click to reach it.
    void aFreshDatabaseSaysHowToCollect() {
        THistoryWindow window(dir.filePath("fresh.sqlite").toStdString());
        bool collected = false;
        window.OnCollect = [&collected] { collected = true; };
        QVERIFY(window.OpenDatabase());
        QVERIFY(!window.EmptyNote()->isHidden());
        auto* collect = window.EmptyNote()->findChild<QPushButton*>("btCollect");
        QVERIFY(collect != nullptr && !collect->isHidden());
        collect->click();
        QVERIFY(collected);
    }
};

} // namespace tillora

// Builds a main function that creates the application object and runs every private slot in
// declaration order.
QTEST_MAIN(tillora::HistoryWindowTest)
#include "HistoryWindowTest.moc"
