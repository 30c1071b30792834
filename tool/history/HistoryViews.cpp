/*
 * Builds the CREATE VIEW statements that expose the history with named columns: one view over
 * snapshot and one per entry of ReportViews. Each report view joins report_row to its snapshot
 * and, for each named figure, to the report_figure row that says which f<slot> column holds that
 * field, then scales the stored integer to the figure's decimals. The SQL differs by backend only
 * in its time, day and decimal expressions.
 */
#include "tool/history/HistoryViews.h"

#include "tool/data/Fixed.h"

namespace tillora {

namespace {

constexpr int kQuantity = 3;
constexpr int kMoney = 2;
constexpr int kCount = 0;

std::vector<ViewFigure> SalesFigures() {
    return {{"quantity", "QTY", kQuantity}, {"turnover", "Sum", kMoney}};
}

// A snapshot stands for its register and day when no later one of them was
// taken (ties by id), as the history's own sums take it.
const QString kLastOfDay =
    "NOT EXISTS (SELECT 1 FROM snapshot t WHERE t.register_name = s.register_name AND "
    "t.day = s.day AND (t.taken_at > s.taken_at OR (t.taken_at = s.taken_at AND t.id > s.id)))";

QString TakenAt(HistoryBackend backend) {
    // PostgreSQL yields a timestamp with time zone; SQLite, which has no time type, yields ISO
    // 8601 text in UTC.
    return backend == HistoryBackend::PostgreSql
               ? "to_timestamp(s.taken_at)"
               : "strftime('%Y-%m-%dT%H:%M:%SZ', s.taken_at, 'unixepoch')";
}

QString Day(HistoryBackend backend) {
    // Both turn the stored day number back into a date, so day 0 gives 1970-01-01.
    return backend == HistoryBackend::PostgreSql ? "DATE '1970-01-01' + s.day"
                                                 : "date(s.day * 86400, 'unixepoch')";
}

// The snapshot's columns every view begins with.
QString SnapshotColumns(HistoryBackend backend) {
    return QStringLiteral("s.id AS snapshot_id, s.register_name, %1 AS taken_at, %2 AS day, "
                          "%3 AS last_of_day")
        .arg(TakenAt(backend), Day(backend), kLastOfDay);
}

// The stored integer `raw` (the figure times 10^4) as the exact decimal of
// `decimals` places: NUMERIC on PostgreSQL; on SQLite, which has no exact
// decimal type, an integer for a count and decimal text for the others. The
// store keeps no figure finer than its decimals, so nothing is cut here.
QString Scaled(const QString& raw, int decimals, HistoryBackend backend) {
    const qlonglong scale = Fixed::kScale;
    // The cast to NUMERIC(20, 0) comes first so the division is decimal rather than integer; the
    // outer cast fixes the places, so 12300 / 10000 as NUMERIC(18, 2) is 1.23.
    if (backend == HistoryBackend::PostgreSql)
        return QStringLiteral("CAST(CAST(%1 AS NUMERIC(20, 0)) / %2 AS NUMERIC(18, %3))")
            .arg(raw)
            .arg(scale)
            .arg(decimals);
    // Counts have no fractional part, so integer division gives the exact count: 30000 gives 3.
    if (decimals == 0)
        return QStringLiteral("(%1) / %2").arg(raw).arg(scale);
    const QString ten = QString::number(scale);
    // The sign is written separately because the integer part of abs(raw) drops it below one: raw
    // -5000 gives '-' || 0 || '.' || '50', that is -0.50. The remainder is padded to four digits
    // to match the 10^4 scale, then cut to the decimals, so raw 500 with 2 decimals gives 0.05.
    return "(CASE WHEN " + raw + " < 0 THEN '-' ELSE '' END) || (abs(" + raw + ") / " + ten +
           ") || '.' || substr(printf('%04d', abs(" + raw + ") % " + ten + "), 1, " +
           QString::number(decimals) + ")";
}

// The figure column of report_row that holds `figure`, as report_figure
// `alias` says.
QString FigureColumn(const QString& alias) {
    // Each page may keep a field in any slot, so the slot read from report_figure picks the column
    // row by row; a field the page never stored leaves the join empty, its slot NULL, and the CASE
    // NULL.
    QString sql = "CASE " + alias + ".slot";
    for (int slot = 0; slot < kFigureSlots; ++slot)
        sql += QStringLiteral(" WHEN %1 THEN r.f%1").arg(slot);
    return sql + " END";
}

QString ReportViewSql(const ReportView& view, HistoryBackend backend) {
    QString columns =
        SnapshotColumns(backend) +
        QStringLiteral(", r.row_key AS %1, r.name AS %2").arg(view.KeyColumn, view.NameColumn);
    QString joins;
    int n = 0;
    for (const ViewFigure& figure : view.Figures) {
        // Each figure needs its own alias because each one joins a different report_figure row.
        const QString alias = QStringLiteral("q%1").arg(n++);
        columns +=
            ", " + Scaled(FigureColumn(alias), figure.Decimals, backend) + " AS " + figure.Column;
        // The join is LEFT so a row still appears while a field is not yet stored for its page.
        joins += QStringLiteral(" LEFT JOIN report_figure %1 ON %1.page = r.page AND %1.field = "
                                "'%2'")
                     .arg(alias, figure.Field);
    }
    return QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM report_row r JOIN snapshot s ON s.id "
                          "= r.snapshot_id%3 WHERE r.page = '%4'")
        .arg(view.View, columns, joins, view.Page);
}

QString SnapshotsViewSql(HistoryBackend backend) {
    return QStringLiteral("CREATE VIEW %1 AS SELECT %2, s.server, s.port, s.ecr, s.utc_offset, "
                          "s.tool_version FROM snapshot s")
        .arg(kSnapshotsView, SnapshotColumns(backend));
}

} // namespace

// Built once on the first call and shared afterwards; the order here is the order in which views
// are made and named.
const std::vector<ReportView>& ReportViews() {
    static const std::vector<ReportView> views{
        {"department_sales", "departments-report", "department", "name", SalesFigures()},
        {"stock_group_sales", "groups-report", "stock_group", "name", SalesFigures()},
        {"item_sales",
         "items-report",
         "plu",
         "name",
         {{"quantity", "Qty", kQuantity}, {"turnover", "Total", kMoney}}},
        {"operator_sales",
         "operator-registers",
         "operator",
         "name",
         {{"clients", "NumClients", kCount},
          {"sales", "SumProd", kMoney},
          {"allowances", "SumNadb", kMoney},
          {"discounts", "SumOtst", kMoney},
          {"void_amount", "SumVOID", kMoney},
          {"void_count", "NumVOID", kCount},
          {"storno_amount", "SumStorNo", kMoney},
          {"storno_count", "NumStorNo", kCount},
          {"cancelled_amount", "SumAnul", kMoney},
          {"cancelled_count", "NumAnul", kCount},
          {"paid_alt_currency", "PlSumMain", kMoney},
          {"paid_alt_in_main", "PlSumAlt", kMoney},
          {"received_main", "RAMain", kMoney},
          {"received_alt", "RAAlt", kMoney},
          {"paid_out_main", "POMain", kMoney},
          {"paid_out_alt", "POAlt", kMoney},
          {"payment_cash", "Total0", kMoney},
          {"payment_1", "Total1", kMoney},
          {"payment_2", "Total2", kMoney},
          {"payment_3", "Total3", kMoney},
          {"payment_4", "Total4", kMoney},
          {"payment_5", "Total5", kMoney}}},
        {"register_totals", "ecr-registers", "position", "description", {{"value", "Value", 2}}},
    };
    return views;
}

std::vector<std::string> HistoryViewNames() {
    std::vector<std::string> names{kSnapshotsView};
    for (const ReportView& view : ReportViews())
        names.emplace_back(view.View);
    return names;
}

std::vector<QString> HistoryViewStatements(HistoryBackend backend) {
    // The snapshots view comes first, matching the order in which HistoryViewNames lists the
    // names.
    std::vector<QString> statements{SnapshotsViewSql(backend)};
    for (const ReportView& view : ReportViews())
        statements.push_back(ReportViewSql(view, backend));
    return statements;
}

} // namespace tillora
