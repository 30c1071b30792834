#pragma once
// The sales history window: a report page's history from the database,
// chosen by registers and period, as a line chart over time above its grid.
#ifndef Q_MOC_RUN // moc cannot read the C++20 of the core headers
#include "tool/history/HistoryQuery.h"
#endif

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPagedPaintDevice;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace tillora {

class THistoryDatabase;

class THistoryWindow final : public QWidget {
    Q_OBJECT
public:
    // `database`: the DB text shown first (a file or a PostgreSQL URL).
    explicit THistoryWindow(const std::string& database, QWidget* parent = nullptr);
    ~THistoryWindow() override;

    // Opens the database named in the window and lists its registers.
    // False, with the reason shown, when it does not open.
    bool OpenDatabase();
    // Asks the database for the chosen report, registers and period.
    void ShowHistory();
    // Writes the chart and the grid into a PDF file.
    void SavePdf(const QString& fileName);
    // A preview of the print (the chart, then the grid), and printing from it.
    void Print();

    // The window's "Collect now": reads the register's reports into the
    // database (the main window gives it); none: the window offers none.
    std::function<void()> OnCollect;
    // The words the window shows for a database without snapshots (hidden
    // when it has some).
    QWidget* EmptyNote() const { return emptyNote_; }

    const HistoryResult& Result() const { return result_; }
    QStandardItemModel* Model() const { return model_; }
    QChart* Chart() const;

private:
    void Build(const std::string& database);
    struct Buttons {
        QPushButton* Open;
        QPushButton* Show;
        QPushButton* Print;
        QPushButton* Pdf;
    };
    void BuildChoices(const std::string& database);
    Buttons BuildButtons();
    void BuildViews();
    void LayOut(const Buttons& buttons);
    QWidget* BuildEmptyNote();
    void DrawChart();
    HistoryRequest Request() const;
    void Fail(const std::exception& e);
    // The chart on the first page, the grid on the pages after it.
    void Paint(QPagedPaintDevice& device);
    // What the chart and the grid show, as the print's heading.
    QString Heading() const;

    std::unique_ptr<THistoryDatabase> database_;
    HistoryResult result_;
    bool eachRegister_ = false;             // of the result shown
    HistoryPeriod by_ = HistoryPeriod::Day; // of the result shown

    QLineEdit* edDatabase_ = nullptr;
    QComboBox* cbReport_ = nullptr;
    QComboBox* cbBy_ = nullptr;
    QDateEdit* edFrom_ = nullptr;
    QDateEdit* edTo_ = nullptr;
    QComboBox* cbFigure_ = nullptr;
    QCheckBox* chPerRegister_ = nullptr;
    QListWidget* lbRegisters_ = nullptr;
    QChartView* chart_ = nullptr;
    QTableView* grid_ = nullptr;
    QStandardItemModel* model_ = nullptr;
    QWidget* emptyNote_ = nullptr;
};

} // namespace tillora
