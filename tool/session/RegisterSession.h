#pragma once
// One register's commands on one page, for every front end: the window,
// tillora-cli and the HTTP API run a page's commands through a session and
// get back how each ended, instead of each watching the page and its host.
// The session keeps the rule that goes with them: after a whole read or
// write, the register's rows are remembered, so that a later write of the
// changed rows sends only what differs.
#include "tool/exchange/LastKnownState.h"
#include "tool/pages/BaseFrame.h"

#include <string>

namespace tillora {

// How a command ended when it raised nothing. A command that fails, a write
// cut short among them, raises tillora::Error with its account.
struct VerbResult {
    using Ended = TfrmBaseFrame::Outcome; // Done, Refused (its question answered No), Cancelled
    Ended How = Ended::Done;
    // Whether the page's rows were kept as the register's (a whole read or
    // write of a page that remembers them); NotRemembered says why they
    // could not be, when keeping them failed.
    bool Remembered = false;
    std::string NotRemembered;

    bool Done() const { return How == Ended::Done; }
};

// Whether the register's rows of the page are remembered after a whole read
// or write: a list of rows kept in a table file.
bool RemembersRegisterRows(const TfrmBaseFrame& page);
// Whether the page can write only its changed rows: it remembers its rows and
// reads and writes selected rows.
bool WritesChangedRows(const TfrmBaseFrame& page);

class RegisterSession {
public:
    // The page's rows are the register's at `place`: its server, port,
    // logical number and page. A page that remembers no rows needs none.
    // `questions` answers the questions of the commands run; null: the
    // page's host does.
    RegisterSession(TfrmBaseFrame& page, RegisterPlace place, Questions* questions = nullptr);

    // Runs one of the page's commands; after a whole read or write (ReadAll,
    // WriteAll) that ended well, the page's rows are remembered as the
    // register's. Raises the error the command ended with.
    VerbResult Run(const PageAction& action);
    // The page's command for `role`; raises tillora::Error saying the page
    // cannot `what` when it has none.
    VerbResult Run(ActionRole role, const std::string& what);

    TfrmBaseFrame& Page() const { return page_; }
    const RegisterPlace& Place() const { return place_; }
    Questions* Asks() const { return questions_; }

private:
    TfrmBaseFrame& page_;
    RegisterPlace place_;
    Questions* questions_;
};

} // namespace tillora
