// What every built page of the model list must keep, whatever its table:
// its columns name its fields, the row texts it writes parse back into the
// same rows, its table file saves and loads back the same rows, and its
// model passes Qt's model tester. Each page's rows come from the simulated
// register, read through a real kassgate.
#include "tests/support/KassgateProcess.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/TableFile.h"
#include "tool/gui/MemTableModel.h"
#include "tool/link/Fields.h"
#include "tool/pages/PageSetup.h"

#include <QAbstractItemModelTester>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tillora;

namespace {

using TableRows = std::vector<std::vector<std::string>>;

// The rows as a table file keeps them: a field the page derives (a report's
// names) is not the file's.
TableRows RowsOf(const MemTable& table) {
    TableRows rows;
    for (int row = 0; row < table.RecordCount(); ++row) {
        std::vector<std::string> values;
        for (int field = 0; field < table.FieldCount(); ++field)
            if (table.FieldDefAt(field).InFile)
                values.push_back(table.RowValue(row, field).AsText());
        rows.push_back(std::move(values));
    }
    return rows;
}

QByteArray Printed(const TableRows& rows) {
    QByteArray text;
    for (const auto& row : rows) {
        for (const std::string& value : row)
            text += QByteArray::fromStdString(value) + ';';
        text += '\n';
    }
    return text;
}

const PageInfo& PageOf(const QByteArray& shortName) {
    const PageInfo* info = FindPage(shortName.toStdString());
    if (info == nullptr)
        qFatal("no page %s", shortName.constData());
    return *info;
}

// The first model that has the page.
const TEcrModel& ModelOf(const PageInfo& info) {
    for (std::size_t i = 0; i < ModelList.size(); ++i)
        if (OnModel(info.Models, static_cast<int>(i) + 1))
            return ModelList[i];
    qFatal("no model has the page");
}

} // namespace

class PageContractTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void columnsNameFields_data() { BuiltPages(); }
    void columnsNameFields();
    void writtenRowsParseBack_data() { BuiltPages(); }
    void writtenRowsParseBack();
    void tableFileKeepsTheRows_data() { BuiltPages(); }
    void tableFileKeepsTheRows();
    void modelPassesTheTester_data() { BuiltPages(); }
    void modelPassesTheTester();

private:
    static void BuiltPages();
    // The page of the current test row, set up for its model.
    std::unique_ptr<TfrmBaseFrame> NewPage();
    // A page of the current test row holding the register's demo rows, or
    // null when the page cannot read.
    std::unique_ptr<TfrmBaseFrame> ReadPage();

    std::unique_ptr<test::KassgateProcess> server_;
    test::ScriptedHost host_;
};

void PageContractTest::initTestCase() {
    server_ = std::make_unique<test::KassgateProcess>();
}

void PageContractTest::cleanupTestCase() {
    server_.reset();
}

void PageContractTest::init() {
    host_.Values.ServerIP = "127.0.0.1";
    host_.Values.ServerPort = static_cast<std::uint16_t>(server_->Port());
    host_.Run = nullptr;
}

void PageContractTest::BuiltPages() {
    QTest::addColumn<QByteArray>("className");
    for (const PageInfo& page : AllPages())
        QTest::newRow(std::string(page.ShortName).c_str())
            << QByteArray::fromStdString(std::string(page.ShortName));
}

std::unique_ptr<TfrmBaseFrame> PageContractTest::NewPage() {
    QFETCH(QByteArray, className);
    const PageInfo& info = PageOf(className);
    std::unique_ptr<TfrmBaseFrame> page = CreatePage(info, host_);
    SetupPage(*page, ModelOf(info), host_.Values.DecPoint);
    return page;
}

std::unique_ptr<TfrmBaseFrame> PageContractTest::ReadPage() {
    std::unique_ptr<TfrmBaseFrame> page = NewPage();
    const PageAction* read = page->FindAction(ActionRole::ReadAll);
    if (read == nullptr)
        read = page->FindAction(ActionRole::Report);
    if (read == nullptr)
        return nullptr;
    read->Handler();
    return page;
}

void PageContractTest::columnsNameFields() {
    for (const TEcrModel& model : ModelList) {
        QFETCH(QByteArray, className);
        const PageInfo& info = PageOf(className);
        std::unique_ptr<TfrmBaseFrame> page = CreatePage(info, host_);
        SetupPage(*page, model, 2);
        const bool table = page->Layout() == PageLayout::Grid ||
                           page->Layout() == PageLayout::Record ||
                           page->Layout() == PageLayout::Report;
        QVERIFY(!table || !page->Columns().empty());
        for (const ColumnDef& column : page->Columns())
            QVERIFY2(page->MemTable.FindField(column.FieldName) >= 0, column.FieldName.c_str());
        for (const PageAction& action : page->Actions()) {
            // An action without a handler is one the page shows disabled.
            QVERIFY2(action.Handler != nullptr || !action.Enabled, action.Name.c_str());
            QVERIFY2(!action.Caption.empty(), action.Name.c_str());
        }
    }
}

void PageContractTest::writtenRowsParseBack() {
    std::unique_ptr<TfrmBaseFrame> page = ReadPage();
    if (page == nullptr || page->FindAction(ActionRole::WriteAll) == nullptr)
        QSKIP("the page does not both read and write its table");
    if (page->Layout() == PageLayout::Image)
        QSKIP("the page keeps what it writes outside its table");
    QVERIFY2(page->MemTable.RecordCount() > 0, "the simulated register holds no rows");

    std::vector<std::string> written;
    host_.Run = [&written](TEcrCommThread& operation) {
        written = *operation.Rows;
        operation.OnDone();
    };
    page->FindAction(ActionRole::WriteAll)->Handler();
    QVERIFY(!written.empty());

    // The register answers the page's own read with the rows written.
    std::unique_ptr<TfrmBaseFrame> reader = NewPage();
    host_.Run = [&written](TEcrCommThread& operation) {
        *operation.Rows = written;
        operation.Rows->push_back("D");
        operation.OnDone();
    };
    reader->FindAction(ActionRole::ReadAll)->Handler();

    // Every row written comes back as the row it was written from.
    const TableRows original = RowsOf(page->MemTable);
    const TableRows parsed = RowsOf(reader->MemTable);
    QVERIFY(!parsed.empty());
    if (page->Layout() == PageLayout::Grid)
        QCOMPARE(parsed.size(), written.size()); // a row text a row
    else
        QCOMPARE(parsed.size(), original.size()); // one row text holds them all
    for (const auto& row : parsed) {
        const auto same = std::find(original.begin(), original.end(), row);
        QVERIFY2(same != original.end(), Printed({row}).constData());
    }
}

void PageContractTest::tableFileKeepsTheRows() {
    std::unique_ptr<TfrmBaseFrame> page = ReadPage();
    if (page == nullptr || !page->HasTableFile())
        QSKIP("the page keeps no table file it reads");
    const std::string file = TableFile::Write(page->MemTable);
    std::unique_ptr<TfrmBaseFrame> loaded = NewPage();
    TableFile::Read(loaded->MemTable, file);
    QCOMPARE(Printed(RowsOf(loaded->MemTable)), Printed(RowsOf(page->MemTable)));
    QCOMPARE(QByteArray::fromStdString(TableFile::Write(loaded->MemTable)),
             QByteArray::fromStdString(file));
}

void PageContractTest::modelPassesTheTester() {
    std::unique_ptr<TfrmBaseFrame> page = NewPage();
    TMemTableModel model(page->MemTable);
    model.SetColumns(page->Columns());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const PageAction* read = page->FindAction(ActionRole::ReadAll);
    if (read == nullptr)
        read = page->FindAction(ActionRole::Report);
    if (read != nullptr)
        read->Handler();
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            model.index(row, column).data();
    page->ClearTable();
    QCOMPARE(model.rowCount(), page->MemTable.RecordCount());
}

QTEST_MAIN(PageContractTest)
#include "PageContractTest.moc"
