/*
 * Reads all report pages of a register into one snapshot, stores it in the history and returns the
 * counts for the caller to show. The snapshot's time is set again once the reads are done, so it
 * records when reading ended; a failed read raises before anything is stored.
 */
#include "tool/history/Collect.h"

#include "tool/data/Error.h"
#include "tool/history/HistoryStore.h"
#include "tool/history/ReportSnapshot.h"
#include "tool/shell/FileVersion.h"

#include <fmt/format.h>

namespace tillora {

std::string DefaultRegisterName(const std::string& server, int port, int ecrLogNo) {
    return fmt::format("{}:{}/{}", server, port, ecrLogNo);
}

Collected CollectSnapshot(TPageHost& host, const TEcrModel& model, int decPoint,
                          const RegisterIdentity& identity, THistoryDatabase& database) {
    Snapshot snapshot{identity, QDateTime::currentDateTime(), GetFileVersionText(), {}};
    try {
        snapshot.Pages = ReadReports(host, model, decPoint);
    } catch (const std::exception& e) {
        // The register's name goes in front, so a collect over many registers shows which one
        // failed.
        throw Error(fmt::format("{}: nothing stored: {}", identity.Name, e.what()));
    }
    snapshot.Taken = QDateTime::currentDateTime();
    THistoryStore store(database);
    // Rows and EscapedTexts are filled in below; EscapedTexts is asked of the store only after
    // Store has run.
    Collected collected{store.Store(snapshot), snapshot.Pages.size(), 0, 0};
    collected.EscapedTexts = store.EscapedTexts();
    for (const PageReport& page : snapshot.Pages)
        collected.Rows += page.Rows.size();
    return collected;
}

} // namespace tillora
