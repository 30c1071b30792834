// The report pages in the window: column titles on two levels, hidden
// columns, a grid that is never typed into, the printing commands (a print
// preview, a PDF that says where it went), the totals under the grid and the
// chart that follows every read, in names, with its axis titles.
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/GroupHeaderView.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageViewFactory.h"
#include "tool/gui/ReportChartView.h"
#include "tool/pages/PageSetup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tillora;

namespace {

struct ReportFixture {
    explicit ReportFixture(std::string_view shortName) {
        page = CreatePage(*FindPage(shortName), host);
        SetupPage(*page, ModelList[0], 2);
        view.reset(CreatePageView(*page, {}));
        view->resize(900, 500);
    }
    void Read(std::vector<std::string> answers) {
        host.Run = [answers](TEcrCommThread& operation) {
            *operation.Rows = answers;
            operation.OnDone();
        };
        view->RunAction(*page->FindAction(ActionRole::Report));
    }
    // A read whose names read gave `names`.
    void ReadWithNames(std::vector<std::string> answers, NameMap names) {
        host.Run = [answers, names](TEcrCommThread& operation) {
            auto* read = dynamic_cast<TReadReportWithNames*>(&operation);
            QVERIFY(read != nullptr);
            *read->Names = names;
            *operation.Rows = answers;
            operation.OnDone();
        };
        view->RunAction(*page->FindAction(ActionRole::Report));
    }
    QString Header(int column, int role = Qt::DisplayRole) const {
        return view->Model()->headerData(column, Qt::Horizontal, role).toString();
    }

    test::ScriptedHost host;
    std::unique_ptr<TfrmBaseFrame> page;
    std::unique_ptr<TPageView> view;
};

// Whether the header shows dark pixels (text) in `rect`.
bool HasText(const QImage& image, const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                return true;
    return false;
}

} // namespace

class ReportViewTest : public QObject {
    Q_OBJECT
private slots:
    void operatorTitlesAreOnTwoLevels();
    void aReportIsNeverTypedIntoAndPrints();
    void theChartFollowsEveryRead();
    void theChartSpeaksInNamesWithAxisTitles();
    void printingPreviewsAndExportSaysWhereItSaved();
    void aCancelledReadKeepsWhatThePageShowed();
};

void ReportViewTest::operatorTitlesAreOnTwoLevels() {
    ReportFixture f("operator-registers");
    auto* header = qobject_cast<TGroupHeaderView*>(f.view->DBG()->horizontalHeader());
    QVERIFY(header != nullptr);
    // The operator's name follows the number.
    QCOMPARE(f.Header(1), QString("Name"));
    QCOMPARE(f.Header(3), QString("Sales"));
    QCOMPARE(f.Header(3, kGroupTitleRole), QString("Sum"));
    QCOMPARE(f.Header(5, kGroupTitleRole), QString("Sum"));
    QCOMPARE(f.Header(0, kGroupTitleRole), QString());
    QVERIFY(f.view->DBG()->isColumnHidden(8));
    QVERIFY(f.view->DBG()->isColumnHidden(9));
    QVERIFY(!f.view->DBG()->isColumnHidden(10));
    QVERIFY(f.view->DBG()->columnWidth(13) >= 80);

    // Two levels make the header taller than a plain one.
    ReportFixture plain("items-report");
    QVERIFY(header->sizeHint().height() >
            plain.view->DBG()->horizontalHeader()->sizeHint().height());

    // The group title is drawn once across its three columns: "Sum" stands
    // above the middle one and not above each column of the group.
    f.view->resize(1800, 500); // the group in sight beside the chart
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QVERIFY(header->sectionViewportPosition(5) + header->sectionSize(5) <= header->width());
    const QImage image = header->grab().toImage();
    const int groupHeight = (header->height() - header->fontMetrics().height()) / 2;
    auto centre = [&](int column) {
        return header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    };
    QVERIFY(HasText(image, QRect(centre(4) - 8, 2, 16, groupHeight - 4)));
    QVERIFY(!HasText(image, QRect(centre(3) - 8, 2, 16, groupHeight - 4)));
    QVERIFY(!HasText(image, QRect(centre(5) - 8, 2, 16, groupHeight - 4)));
    // Each column's own title is below it.
    QVERIFY(HasText(image,
                    QRect(centre(3) - 8, groupHeight + 2, 16, header->height() - groupHeight - 4)));
}

void ReportViewTest::aReportIsNeverTypedIntoAndPrints() {
    ReportFixture f("departments-report");
    f.Read({"1;10.00;2.000;", "D"});
    QCOMPARE(f.view->DBG()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(f.view->Model()->flags(f.view->Model()->index(0, 2)) & Qt::ItemIsEditable));
    QVERIFY(f.view->findChild<QAction*>("acPrintReport") != nullptr);
    QVERIFY(f.view->findChild<QAction*>("acExportPdf") != nullptr);
    // The quantity is kept but not shown.
    QVERIFY(f.view->DBG()->isColumnHidden(2));
    QCOMPARE(f.view->Model()->index(0, 3).data().toString(), QString("10.00"));
}

void ReportViewTest::theChartFollowsEveryRead() {
    ReportFixture f("groups-report");
    auto* chart = f.view->findChild<TReportChartView*>("ReportChart");
    QVERIFY(chart != nullptr);
    QVERIFY(chart->Bars().empty());
    f.Read({"1;7.47;3.000;", "2;14.40;12.000;", "3;15.54;10.000;", "D"});
    QCOMPARE(chart->Bars().size(), std::size_t{3});
    QCOMPARE(QString::fromStdString(chart->Bars()[0].Label), QString("3"));
    QCOMPARE(QString::fromStdString(chart->Bars()[0].ValueText), QString("15.54"));
    QCOMPARE(QString::fromStdString(chart->Bars()[2].Label), QString("1"));
    f.Read({"4;1.00;1.000;", "D"});
    QCOMPARE(chart->Bars().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(chart->Bars()[0].Label), QString("4"));
    QVERIFY(f.view->findChild<TReportChartView*>("ReportChart") == chart);
    // Every report has a chart: sales by operator, payments by kind.
    for (const char* page : {"ecr-registers", "operator-registers", "items-report"}) {
        ReportFixture other(page);
        QVERIFY2(other.view->findChild<TReportChartView*>("ReportChart") != nullptr, page);
    }
}

void ReportViewTest::theChartSpeaksInNamesWithAxisTitles() {
    ReportFixture f("groups-report");
    auto* chart = f.view->findChild<TReportChartView*>("ReportChart");
    QVERIFY(chart != nullptr);
    // Nothing read yet, and then nothing sold: a calm note, not empty axes.
    QVERIFY(chart->ShowsEmptyState());
    f.Read({"1;0.00;0.000;", "D"});
    QVERIFY(chart->ShowsEmptyState());
    QCOMPARE(f.view->findChild<QLabel*>("ChartEmpty")->text(), QString(kNoSalesText));

    f.ReadWithNames({"1;7.47;3.000;", "2;14.40;12.000;", "3;15.54;10.000;", "D"},
                    {{1, "DAIRY"}, {3, "DRINKS"}});
    QVERIFY(!chart->ShowsEmptyState());
    QCOMPARE(chart->CategoryAxisTitle(), QString("Stock group"));
    // The currency goes on a line of its own.
    QVERIFY(chart->ValueAxisTitle().startsWith("Turnover<br>("));
    QCOMPARE(chart->ValueAxisTitle().replace("<br>", " "),
             QString::fromStdString(dynamic_cast<TfrmReportFrame&>(*f.page).ValueAxisTitle()));
    // Bars run bottom-up: the largest is the last category, on top.
    QCOMPARE(chart->CategoryLabels(), QStringList({"1 DAIRY", "2", "3 DRINKS"}));
    QCOMPARE(chart->ValueLabels(), QStringList({"7.47", "14.40", "15.54"}));
    chart->SetOrder(ChartOrder::ByNumber);
    QCOMPARE(chart->CategoryLabels(), QStringList({"3 DRINKS", "2", "1 DAIRY"}));
    QCOMPARE(QString::fromStdString(chart->Bars().front().Label), QString("1 DAIRY"));
    // The grid shows the names too, and the totals stand under it.
    QCOMPARE(f.view->Model()->index(0, 1).data().toString(), QString("DAIRY"));
    auto* totals = f.view->findChild<QLabel*>("ReportTotals");
    QVERIFY(totals != nullptr);
    QCOMPARE(totals->text(), QString("Total turnover: 37.41    Total quantity: 25.000"));
}

void ReportViewTest::aCancelledReadKeepsWhatThePageShowed() {
    ReportFixture f("departments-report");
    auto* note = f.view->findChild<QLabel*>("CancelNote");
    QVERIFY(note != nullptr);
    f.Read({"1;10.00;2.000;", "D"});
    QVERIFY(note->isHidden());
    f.host.Run = [](TEcrCommThread& operation) { operation.Cancel(); };
    f.view->RunAction(*f.page->FindAction(ActionRole::Report));
    QCOMPARE(f.page->MemTable.RecordCount(), 1);
    QVERIFY(!note->isHidden());
    QVERIFY(note->text().contains("rows it held before"));
    // The next read that ends says nothing more.
    f.Read({"1;10.00;2.000;", "D"});
    QVERIFY(note->isHidden());
}

void ReportViewTest::printingPreviewsAndExportSaysWhereItSaved() {
    ReportFixture f("departments-report");
    f.Read({"1;10.00;2.000;", "D"});
    bool previewed = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        previewed = preview != nullptr && preview->objectName() == "ReportPrintPreview";
        if (preview != nullptr)
            preview->reject();
    });
    f.view->findChild<QAction*>("acPrintReport")->trigger();
    QVERIFY(previewed);

    QTemporaryDir dir;
    const QString file = dir.filePath("departments.pdf");
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    f.view->findChild<QAction*>("acExportPdf")->trigger();
    QVERIFY(QFile::exists(file));
    auto* saved = f.view->findChild<QMessageBox*>("PdfSaved");
    QVERIFY(saved != nullptr);
    QVERIFY(saved->text().contains(QDir::toNativeSeparators(file)));
}

QTEST_MAIN(ReportViewTest)
#include "ReportViewTest.moc"
