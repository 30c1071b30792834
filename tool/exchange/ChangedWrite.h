#pragma once
// The write of a page's changed rows, shared by tillora-cli's `write
// --changed` and the window's "Write changed rows": the rows that differ from
// the register's last known state are sent, after a sample of that state was
// read back and found unchanged. The front end gives the pages and runs
// their commands; the steps and the state they leave are the same for both.
#include "tool/exchange/LastKnownState.h"
#include "tool/pages/BaseFrame.h"

#include <QDateTime>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace tillora {

// Whether the register's rows of the page are remembered after a whole read
// or write: a list of rows kept in a table file.
bool RemembersRegisterRows(const TfrmBaseFrame& page);
// Whether the page can write only its changed rows: it remembers its rows and
// reads and writes selected rows.
bool WritesChangedRows(const TfrmBaseFrame& page);

// The one rule of the register's last known rows, for every front end: after
// the page's command `ran` ended well, a whole read or write (ReadAll,
// WriteAll) leaves the page holding the register's rows, which are kept as
// the register's at `place`; any other command, or a page that does not
// remember its rows, keeps nothing. Returns whether the rows were kept.
// Raises tillora::Error.
bool RememberAfter(const TfrmBaseFrame& page, ActionRole ran, const RegisterPlace& place);

// Opens `state` empty with the fields and key of `like`: a table that is only
// compared with, without the page's checks.
void OpenLike(const MemTable& like, MemTable& state);
// Copies row `row` of `from` into a new row of `to` (tables of the same fields).
void CopyRow(const MemTable& from, int row, MemTable& to);

struct ChangedWriteRequest {
    RegisterPlace Place;
    int Check = 20; // rows read back before anything is sent
    bool DeleteMissing = false;
};

// What the front end does for the write.
struct ChangedWriteRun {
    // A new page of the same kind, set up as the written one.
    std::function<std::unique_ptr<TfrmBaseFrame>()> OpenPage;
    // Runs a page's command; false when its question was refused or the
    // user cancelled it.
    std::function<bool(TfrmBaseFrame& page, const PageAction& action)> Run;
    // Where the rows the check found changed are named.
    std::ostream& Err;
};

struct ChangedWriteResult {
    enum class Outcome { NothingChanged, Written, Stopped };
    Outcome Result = Outcome::NothingChanged;
    QDateTime Since; // when the state compared with was taken
    std::size_t Written = 0;
    std::size_t Deleted = 0;
    int Unchanged = 0;
};

// Writes the rows of `page` that differ from the state remembered at the
// request's place (and deletes the remembered rows the page lacks when asked
// to); the state follows each step that ended well. Raises tillora::Error
// when nothing is known of the place, the sample differs from the register
// ("the ECR was changed since ...") or a command fails.
ChangedWriteResult WriteChangedRows(TfrmBaseFrame& page, const ChangedWriteRequest& request,
                                    ChangedWriteRun& run);

} // namespace tillora
