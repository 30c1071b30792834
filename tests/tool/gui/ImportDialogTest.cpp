// The window's price list import: the preview numbered as the spreadsheet
// numbers its rows, the drop-downs that map columns to fields, an update by
// PLU that changes only the mapped fields, and refused rows that keep the
// page as it was unless they are left out.
#include "tool/gui/ImportDialog.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/TableFile.h"
#include "tool/exchange/DelimitedText.h"
#include "tool/gui/FindInPage.h"
#include "tool/gui/PriceChangeDialog.h"
#include "tool/pages/FramePLUDatabase_QX_700_PLUS.h"
#include "tool/pages/PageSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using namespace tillora;

namespace {

// An items page that starts with two rows, Bread and Milk, and a way to open the import dialog
// over it.
struct Fixture {
    test::ScriptedHost host;
    TfrmPLUDatabase_QX_700_PLUS page{host, PageNamed("items")};

    Fixture() {
        SetupPage(page, ModelList[0], 2);
        // The first line names the fields, so the columns are filled in the order PLU, Name, VAT
        // and Prc. Fields not named stay empty, as the later Rows() comparisons show.
        TableFile::Read(page.MemTable, "\"PLU\";\"Name\";\"VAT\";\"Prc\";\r\n"
                                       "\"1\";\"Bread\";\"2\";\"1.00\";\r\n"
                                       "\"2\";\"Milk\";\"2\";\"0.90\";\r\n");
    }
    // Parses the text with ReadDelimitedText's default options. The factory hands the dialog a new
    // items page, set up the same way as the fixture's page, each time the dialog calls it.
    std::unique_ptr<TImportDialog> Dialog(const std::string& csv) {
        return std::make_unique<TImportDialog>(
            page, ReadDelimitedText(csv, {}), "prices.csv", [this] {
                auto scratch =
                    std::make_unique<TfrmPLUDatabase_QX_700_PLUS>(host, PageNamed("items"));
                SetupPage(*scratch, ModelList[0], 2);
                return scratch;
            });
    }
    // Writes the table and cuts everything up to the first line break, which leaves the rows
    // without the title line. Without a line break, find returns npos, npos + 1 wraps to 0, and
    // the whole text is returned.
    std::string Rows() const {
        const std::string text = TableFile::Write(page.MemTable);
        return text.substr(text.find('\n') + 1);
    }
};

// The positions of Prc and PLU in the field order that the fixture's title line sets; ColumnBox
// takes them.
constexpr int kPrc = 3;
constexpr int kPlu = 0;

} // namespace

class ImportDialogTest : public QObject {
    Q_OBJECT
private slots:
    void PreviewIsNumberedAsTheSpreadsheet() {
        Fixture f;
        auto dialog = f.Dialog("Art;Cost\n1;1,50\n\n3;2,00\n");
        QCOMPARE(dialog->Preview()->rowCount(), 2);
        QCOMPARE(dialog->Preview()->verticalHeaderItem(1)->text(), QStringLiteral("4"));
        // The cells as the file writes them: the import decides the decimal mark.
        QCOMPARE(dialog->Preview()->item(1, 1)->text(), QStringLiteral("2,00"));
        QCOMPARE(dialog->ColumnBox(kPlu)->currentText(), QStringLiteral("Art"));
        // Index 0 of a column box means no column is chosen.
        QCOMPARE(dialog->ColumnBox(kPrc)->currentIndex(), 0); // "Cost" is no name it knows
    }

    void UpdateByPluChangesTheMappedFieldsOnly() {
        Fixture f;
        auto dialog = f.Dialog("Art;Cost\n1;1,50\n3;2,00\n");
        // The entries are: no column at 0, Art at 1 and Cost at 2.
        dialog->ColumnBox(kPrc)->setCurrentIndex(2); // Cost
        QVERIFY(dialog->UpdateByKey()->isChecked()); // the default
        QVERIFY(dialog->Import());
        // Bread's price becomes 1.50 and Milk, which is absent from the file, keeps 0.90. PLU 3 is
        // appended with the page's defaults for the fields the file does not give.
        QCOMPARE(f.Rows(), std::string("\"1\";\"Bread\";\"2\";\"1.50\";;;;;\r\n"
                                       "\"2\";\"Milk\";\"2\";\"0.90\";;;;;\r\n"
                                       "\"3\";;\"1\";\"2.00\";\"0\";\"1\";\"1\";;\r\n"));
        QCOMPARE(f.page.MemTable.Tag(), 1);
    }

    void AColumnChosenTwiceLeavesTheFirstField() {
        Fixture f;
        auto dialog = f.Dialog("Code;Price\n1;1,50\n");
        // A file column can map to one field only, so choosing Code for the price takes it away
        // from PLU, whose box falls back to index 0.
        dialog->ColumnBox(kPrc)->setCurrentIndex(1); // Code, which PLU had
        QCOMPARE(dialog->ColumnBox(kPlu)->currentIndex(), 0);
        QVERIFY(!dialog->Import()); // no PLU column: nothing happens
        QCOMPARE(f.page.MemTable.RecordCount(), 2);
    }

    void RefusedRowsKeepThePageUnlessLeftOut() {
        Fixture f;
        auto dialog = f.Dialog("Code;Price\n5;abc\n6;2,00\n");
        dialog->ReplaceRows()->setChecked(true);
        QVERIFY(!dialog->Import());
        QCOMPARE(dialog->Problems()->count(), 1);
        QCOMPARE(dialog->Problems()->item(0)->text(),
                 QStringLiteral("row 2, column Price: Incorrect sum!"));
        QCOMPARE(f.page.MemTable.RecordCount(), 2);
        dialog->SkipRefused()->setChecked(true);
        QVERIFY(dialog->Import());
        QCOMPARE(f.Rows(), std::string("\"6\";;\"1\";\"2.00\";\"0\";\"1\";\"1\";;\r\n"));
    }

    // The search starts after the current row and wraps to the top, so a text found only in the
    // current row is found again after a full circle. "0123" matches row 2 through its barcode,
    // and "coffee" matches nothing and leaves the row unchanged.
    void FindMovesToTheNextRowThatHoldsTheText() {
        Fixture f;
        TableFile::Read(f.page.MemTable, "\"PLU\";\"Name\";\"Bar\";\"Prc\";\r\n"
                                         "\"1\";\"Bread\";;\"1\";\r\n"
                                         "\"2\";\"MILK\";\"4600123\";\"1\";\r\n"
                                         "\"3\";\"Milkshake\";;\"1\";\r\n"
                                         "\"10\";\"\xD7\xE0\xE9\";;\"1\";\r\n"); // "Чай"
        f.page.MemTable.First();
        QVERIFY(FindNextRow(f.page, QStringLiteral("milk")));
        QCOMPARE(f.page.MemTable.RecNo(), 2);
        QVERIFY(FindNextRow(f.page, QStringLiteral("milk")));
        QCOMPARE(f.page.MemTable.RecNo(), 3);
        QVERIFY(FindNextRow(f.page, QStringLiteral("milk"))); // round to the top
        QCOMPARE(f.page.MemTable.RecNo(), 2);
        QVERIFY(FindNextRow(f.page, QStringLiteral("0123"))); // a barcode
        QCOMPARE(f.page.MemTable.RecNo(), 2);
        QVERIFY(FindNextRow(f.page, QStringLiteral("чАЙ")));
        QCOMPARE(f.page.MemTable.RecNo(), 4);
        QVERIFY(FindNextRow(f.page, QStringLiteral("10"))); // a code
        QCOMPARE(f.page.MemTable.RecNo(), 4);
        QVERIFY(!FindNextRow(f.page, QStringLiteral("coffee")));
        QCOMPARE(f.page.MemTable.RecNo(), 4);
    }

    // The preview shows the new price, 1.00 raised by 10 to 1.10 and rounded to 0.05. The page
    // keeps 1.00 until Apply, which reports one changed row.
    void PriceChangeShowsThenChangesTheSelectedRows() {
        Fixture f;
        f.page.MemTable.First();
        TPriceChangeDialog dialog(f.page, {f.page.MemTable.GetBookmark()});
        dialog.By()->setValue(10);
        dialog.RoundTo()->setCurrentIndex(1); // 0.05
        dialog.Preview();
        QCOMPARE(dialog.PreviewTable()->model()->rowCount(), 1);
        QCOMPARE(dialog.PreviewTable()->model()->index(0, 3).data().toString(),
                 QStringLiteral("1.10"));
        QCOMPARE(f.page.MemTable.RowValue(0, 3).AsText(), std::string("1.00"));
        QCOMPARE(dialog.Apply(), 1);
        QCOMPARE(f.Rows(), std::string("\"1\";\"Bread\";\"2\";\"1.10\";;;;;\r\n"
                                       "\"2\";\"Milk\";\"2\";\"0.90\";;;;;\r\n"));
    }
};

QTEST_MAIN(ImportDialogTest)
#include "ImportDialogTest.moc"
