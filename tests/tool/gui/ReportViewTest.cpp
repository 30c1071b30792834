// The report pages in the window: column titles on two levels, hidden
// columns, a grid that is never typed into, the printing commands and the
// turnover chart that follows every read.
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/GroupHeaderView.h"
#include "tool/gui/MemTableModel.h"
#include "tool/gui/PageViewFactory.h"
#include "tool/gui/ReportChartView.h"
#include "tool/pages/PageSetup.h"

#include <QAction>
#include <QImage>
#include <QTest>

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
};

void ReportViewTest::operatorTitlesAreOnTwoLevels() {
    ReportFixture f("operator-registers");
    auto* header = qobject_cast<TGroupHeaderView*>(f.view->DBG()->horizontalHeader());
    QVERIFY(header != nullptr);
    QCOMPARE(f.Header(2), QString("Sales"));
    QCOMPARE(f.Header(2, kGroupTitleRole), QString("Sum"));
    QCOMPARE(f.Header(4, kGroupTitleRole), QString("Sum"));
    QCOMPARE(f.Header(0, kGroupTitleRole), QString());
    QVERIFY(f.view->DBG()->isColumnHidden(7));
    QVERIFY(f.view->DBG()->isColumnHidden(8));
    QVERIFY(!f.view->DBG()->isColumnHidden(9));
    QCOMPARE(f.view->DBG()->columnWidth(12), 80);

    // Two levels make the header taller than a plain one.
    ReportFixture plain("items-report");
    QVERIFY(header->sizeHint().height() >
            plain.view->DBG()->horizontalHeader()->sizeHint().height());

    // The group title is drawn once across its three columns: "Sum" stands
    // above the middle one and not above each column of the group.
    f.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const QImage image = header->grab().toImage();
    const int groupHeight = (header->height() - header->fontMetrics().height()) / 2;
    auto centre = [&](int column) {
        return header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    };
    QVERIFY(HasText(image, QRect(centre(3) - 8, 2, 16, groupHeight - 4)));
    QVERIFY(!HasText(image, QRect(centre(2) - 8, 2, 16, groupHeight - 4)));
    QVERIFY(!HasText(image, QRect(centre(4) - 8, 2, 16, groupHeight - 4)));
    // Each column's own title is below it.
    QVERIFY(HasText(image,
                    QRect(centre(2) - 8, groupHeight + 2, 16, header->height() - groupHeight - 4)));
}

void ReportViewTest::aReportIsNeverTypedIntoAndPrints() {
    ReportFixture f("departments-report");
    f.Read({"1;10.00;2.000;", "D"});
    QCOMPARE(f.view->DBG()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(f.view->Model()->flags(f.view->Model()->index(0, 2)) & Qt::ItemIsEditable));
    QVERIFY(f.view->findChild<QAction*>("acPrintReport") != nullptr);
    QVERIFY(f.view->findChild<QAction*>("acExportPdf") != nullptr);
    // The quantity is kept but not shown.
    QVERIFY(f.view->DBG()->isColumnHidden(1));
    QCOMPARE(f.view->Model()->index(0, 2).data().toString(), QString("10.00"));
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
    // The ECR registers have no chart.
    ReportFixture registers("ecr-registers");
    QVERIFY(registers.view->findChild<TReportChartView*>("ReportChart") == nullptr);
}

QTEST_MAIN(ReportViewTest)
#include "ReportViewTest.moc"
