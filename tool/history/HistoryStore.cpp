/*
 * Stores one snapshot per transaction and reads snapshots and their page rows back. Write inserts
 * the snapshot row, maps each page's figures to report_row columns f<slot> through report_figure,
 * adding any unseen fields, inserts the rows, then updates the week and month totals before
 * committing. Rows reads the same mapping back, so figures return in slot order. DaysOf gives the
 * day, week and month numbers that writing and the totals both group by.
 */
#include "tool/history/HistoryStore.h"

#include "tool/data/Error.h"
#include "tool/history/HistoryDatabase.h"
#include "tool/history/HistorySql.h"
#include "tool/history/PeriodTotals.h"

#include <QTimeZone>
#include <fmt/format.h>

#include <algorithm>

namespace tillora {

namespace {

const QDate kDayZero(1970, 1, 1);

// The advisory lock a snapshot is stored under on PostgreSQL ("tillorf").
constexpr long long kFigureLock = 0x74696c6c6f7266;

static_assert(Fixed::kScale == 10000, "report_figure's scale says 4");

// A figure the register gave with more places than its decimals would be
// cut by anything that reads it at its scale: refused, saying where.
void CheckPlaces(const PageReport& page, const ReportRow& row) {
    for (std::size_t f = 0; f < row.Figures.size() && f < page.Figures.size(); ++f) {
        const FigureDef& figure = page.Figures[f];
        // A missing figure has nothing to check, and decimals at or beyond the stored scale leave
        // no finer places to lose.
        if (!row.Figures[f] || figure.Decimals < 0 || figure.Decimals >= kFigureScale)
            continue;
        // unit is 10 to the number of stored places below the figure's decimals: with decimals 2
        // and a scale of 4, unit is 100, so raw 12345 (1.2345) is refused and 12300 (1.23) passes.
        std::int64_t unit = 1;
        for (int place = figure.Decimals; place < kFigureScale; ++place)
            unit *= 10;
        if (row.Figures[f]->Raw() % unit != 0)
            throw Error(fmt::format("{}, row {}, {}: {} has more than the {} decimals the "
                                    "register gives it",
                                    page.Page, row.Key, figure.Field, row.Figures[f]->ToString(),
                                    figure.Decimals));
    }
}

QVariant FigureValue(const std::optional<Fixed>& value) {
    // A null keeps the LongLong type, the same type the stored figures are bound with.
    return value ? QVariant(static_cast<qlonglong>(value->Raw()))
                 : QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

SnapshotDays DaysOf(const QDate& date) {
    // Qt numbers Monday 1, so Week steps back to that Monday: 1970-01-01 is a Thursday (4), giving
    // Day 0, Week -3 and Month 197001.
    const int day = static_cast<int>(kDayZero.daysTo(date));
    return {day, day - (date.dayOfWeek() - 1), date.year() * 100 + date.month()};
}

QDate DateOfDay(int day) {
    return kDayZero.addDays(day);
}

std::vector<StoredFigure> StoredFigures(THistoryDatabase& database, const std::string& page) {
    QSqlQuery query = Prepare(
        database.Db(),
        "SELECT slot, field, title, decimals FROM report_figure WHERE page = ? ORDER BY slot");
    Exec(query, {database.Text(page)});
    std::vector<StoredFigure> figures;
    while (query.next())
        figures.push_back({query.value(0).toInt(),
                           {database.TextOf(query.value(1)), database.TextOf(query.value(2)),
                            query.value(3).toInt()}});
    return figures;
}

QString THistoryStore::Kept(std::string_view text) {
    // The text is only counted here; how it is kept is up to database_.Text.
    if (database_.Backend() == HistoryBackend::PostgreSql &&
        text.find('\0') != std::string_view::npos)
        ++escaped_;
    return database_.Text(text);
}

std::vector<int> THistoryStore::FigureSlots(const PageReport& page) {
    std::vector<StoredFigure> stored = StoredFigures(database_, page.Page);
    std::vector<int> figureColumns;
    for (const FigureDef& figure : page.Figures) {
        // A field is matched by name alone, so an existing field keeps the slot, title and
        // decimals first stored for it.
        auto found = std::find_if(stored.begin(), stored.end(), [&](const StoredFigure& s) {
            return s.Def.Field == figure.Field;
        });
        if (found == stored.end()) {
            // stored is read in slot order, so its last entry holds the highest slot; with slots 0
            // to 4 taken, the new field gets 5, and a second new field gets 6 because stored grows
            // below.
            const int slot = stored.empty() ? 0 : stored.back().Slot + 1;
            if (slot >= kFigureSlots)
                throw Error(fmt::format("The page {} has more than {} figures to keep.", page.Page,
                                        kFigureSlots));
            QSqlQuery add =
                Prepare(database_.Db(), "INSERT INTO report_figure (page, slot, field, title, "
                                        "decimals, scale) VALUES (?, ?, ?, ?, ?, ?)");
            Exec(add, {Kept(page.Page), slot, Kept(figure.Field), Kept(figure.Title),
                       figure.Decimals, kFigureScale});
            stored.push_back({slot, figure});
            found = stored.end() - 1;
        }
        figureColumns.push_back(found->Slot);
    }
    return figureColumns;
}

std::int64_t THistoryStore::Store(const Snapshot& snapshot) {
    try {
        return Write(snapshot);
    } catch (const HistoryBusy& e) {
        database_.GaveUp(fmt::format("storing the snapshot of {}", snapshot.Register.Name), e);
    }
}

std::int64_t THistoryStore::Write(const Snapshot& snapshot) {
    escaped_ = 0;
    const QSqlDatabase db = database_.Db();
    // Nothing below is committed until write.Commit() at the end, after every row and the period
    // totals are written.
    THistoryWrite write(database_);
    // pg_advisory_xact_lock holds until the transaction ends, so it covers every FigureSlots call
    // for this snapshot.
    if (database_.Backend() == HistoryBackend::PostgreSql)
        // Two collectors that add a page's figures at once would give them
        // the same columns. An advisory lock, which a collector's role may
        // take with no right to change report_figure's rows.
        ExecSql(db, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(kFigureLock));
    // date() is the calendar day at the snapshot's own offset, which is the day the snapshot
    // counts for.
    const SnapshotDays days = DaysOf(snapshot.Taken.date());
    QSqlQuery add =
        Prepare(db, "INSERT INTO snapshot (register_name, server, port, ecr, taken_at, utc_offset, "
                    "day, week, month, tool_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                    "RETURNING id");
    Exec(add,
         {Kept(snapshot.Register.Name), Kept(snapshot.Register.Server), snapshot.Register.Port,
          snapshot.Register.EcrLogNo, static_cast<qlonglong>(snapshot.Taken.toSecsSinceEpoch()),
          snapshot.Taken.offsetFromUtc(), days.Day, days.Week, days.Month,
          Kept(snapshot.ToolVersion)});
    if (!add.next())
        throw Error("History database: the new snapshot got no id");
    const std::int64_t id = add.value(0).toLongLong();
    // Frees the RETURNING result before other statements run on the connection.
    add.finish();
    for (const PageReport& page : snapshot.Pages) {
        // The column list is built per page because each page maps its figures to its own slots;
        // one prepared insert then serves every row of the page.
        const std::vector<int> figureColumns = FigureSlots(page);
        QString columns = "snapshot_id, page, row_key, name";
        QString marks = "?, ?, ?, ?";
        for (const int slot : figureColumns) {
            columns += QStringLiteral(", f%1").arg(slot);
            marks += ", ?";
        }
        QSqlQuery row = Prepare(
            db, QStringLiteral("INSERT INTO report_row (%1) VALUES (%2)").arg(columns, marks));
        for (const ReportRow& r : page.Rows) {
            // The check comes before binding, so a refused row throws before it is inserted and
            // Commit is never reached.
            CheckPlaces(page, r);
            row.bindValue(0, static_cast<qlonglong>(id));
            row.bindValue(1, Kept(page.Page));
            row.bindValue(2, static_cast<qlonglong>(r.Key));
            row.bindValue(3, Kept(r.Name));
            // Binding starts after the four fixed columns; a row with fewer figures than the page
            // gets NULL in the rest, and any extra figures of a row are not bound.
            for (std::size_t f = 0; f < figureColumns.size(); ++f)
                row.bindValue(static_cast<int>(f) + 4, f < r.Figures.size()
                                                           ? FigureValue(r.Figures[f])
                                                           : FigureValue(std::nullopt));
            // Exec with no values keeps the values bound above.
            Exec(row);
        }
    }
    // This has to follow the rows, because the totals are summed from this snapshot's report_row
    // rows.
    UpdatePeriodTotals(database_, id, snapshot.Register.Name, days);
    write.Commit();
    return id;
}

std::vector<THistoryStore::StoredSnapshot> THistoryStore::Snapshots() {
    QSqlQuery query =
        Prepare(database_.Db(), "SELECT id, register_name, server, port, ecr, taken_at, "
                                "tool_version FROM snapshot ORDER BY taken_at, id");
    Exec(query);
    std::vector<StoredSnapshot> snapshots;
    while (query.next())
        snapshots.push_back({query.value(0).toLongLong(),
                             {database_.TextOf(query.value(1)), database_.TextOf(query.value(2)),
                              query.value(3).toInt(), query.value(4).toInt()},
                             QDateTime::fromSecsSinceEpoch(query.value(5).toLongLong(), Qt::UTC),
                             database_.TextOf(query.value(6))});
    return snapshots;
}

PageReport THistoryStore::Rows(std::int64_t snapshot, const std::string& page) {
    PageReport report{page, {}, {}};
    const std::vector<StoredFigure> figures = StoredFigures(database_, page);
    QString columns = "row_key, name";
    // Slots come in order, and each value is read by its position after row_key and name, hence
    // the + 2 below.
    for (const StoredFigure& figure : figures) {
        columns += QStringLiteral(", f%1").arg(figure.Slot);
        report.Figures.push_back(figure.Def);
    }
    QSqlQuery query =
        Prepare(database_.Db(), QStringLiteral("SELECT %1 FROM report_row WHERE snapshot_id = ? "
                                               "AND page = ? ORDER BY row_key")
                                    .arg(columns));
    Exec(query, {static_cast<qlonglong>(snapshot), database_.Text(page)});
    while (query.next()) {
        ReportRow row{query.value(0).toLongLong(), database_.TextOf(query.value(1)), {}};
        for (std::size_t f = 0; f < figures.size(); ++f) {
            const QVariant value = query.value(static_cast<int>(f) + 2);
            row.Figures.push_back(
                value.isNull() ? std::nullopt : std::optional(Fixed::FromRaw(value.toLongLong())));
        }
        report.Rows.push_back(std::move(row));
    }
    return report;
}

} // namespace tillora
