#pragma once
// The write of a page's changed rows, shared by tillora-cli's `write
// --changed` and the window's "Write changed rows": the rows that differ from
// the register's last known state are sent, after a sample of that state was
// read back and found unchanged. The front end gives the pages; the steps
// and the state they leave are the same for both.
#include "tool/session/RegisterSession.h"

#include <QDateTime>

#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace tillora {

struct ChangedWriteRequest {
    int Check = 20; // rows read back before anything is sent
    bool DeleteMissing = false;
};

// What the front end does for the write.
struct ChangedWriteRun {
    // A new page of the same kind, set up as the written one.
    std::function<std::unique_ptr<TfrmBaseFrame>()> OpenPage;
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

// Writes the rows of the session's page that differ from the state
// remembered at its place (and deletes the remembered rows the page lacks
// when asked to); the state follows each step that ended well. Raises
// tillora::Error when nothing is known of the place, the sample differs from
// the register ("the ECR was changed since ...") or a command fails.
ChangedWriteResult WriteChangedRows(RegisterSession& session, const ChangedWriteRequest& request,
                                    ChangedWriteRun& run);

} // namespace tillora
