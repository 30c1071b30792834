/*
 * Runs a page's commands for any front end and reports how each ended, while keeping the
 * remembered register rows current. Run first clears the page's last outcome. It then calls the
 * handler with the session's questions installed, if there are any, and reads back the outcome.
 * When a whole read or write ends Done on a grid page kept in a table file, the page's rows are
 * stored as the last known state for the place.
 */
#include "tool/session/RegisterSession.h"

#include "tool/data/Error.h"

#include <fmt/format.h>

#include <functional>
#include <utility>

namespace tillora {

bool RemembersRegisterRows(const TfrmBaseFrame& page) {
    // Only grid pages backed by a table file keep register rows.
    return page.HasTableFile() && page.Layout() == PageLayout::Grid;
}

bool WritesChangedRows(const TfrmBaseFrame& page) {
    const auto has = [&page](ActionRole role) {
        const PageAction* action = page.FindAction(role);
        return action != nullptr && action->Handler;
    };
    return RemembersRegisterRows(page) && has(ActionRole::WriteSelected) &&
           has(ActionRole::ReadSelected);
}

RegisterSession::RegisterSession(TfrmBaseFrame& page, RegisterPlace place, Questions* questions)
    : page_(page), place_(std::move(place)), questions_(questions) {}

VerbResult RegisterSession::Run(const PageAction& action) {
    // A copy: the handler may change the page's list of actions.
    const std::function<void()> handler = action.Handler;
    const ActionRole role = action.Role;
    VerbResult result;
    if (!handler)
        return result;
    // Cleared so that the outcome read afterwards belongs to this command.
    page_.ForgetLastOutcome();
    if (questions_ != nullptr) {
        // The page asks the session's questions for the length of the command.
        struct Asking {
            TfrmBaseFrame& page;
            Questions* before;
            ~Asking() { page.AnswerQuestionsWith(before); }
        } asking{page_, page_.AnswerQuestionsWith(questions_)};
        handler();
    } else {
        handler();
    }
    result.How = page_.LastOutcome();
    // After a whole read or write the page holds what the register holds.
    if (result.Done() && (role == ActionRole::ReadAll || role == ActionRole::WriteAll) &&
        RemembersRegisterRows(page_)) {
        // Failing to store the state does not fail the command; the message is returned in
        // NotRemembered instead.
        try {
            LastKnownState::Remember(place_, page_.MemTable);
            result.Remembered = true;
        } catch (const Error& e) {
            result.NotRemembered = e.what();
        }
    }
    return result;
}

VerbResult RegisterSession::Run(ActionRole role, const std::string& what) {
    const PageAction* action = page_.FindAction(role);
    if (action == nullptr || !action->Handler)
        throw Error(fmt::format("The page \"{}\" cannot {}.", page_.Info().ShortName, what));
    return Run(*action);
}

} // namespace tillora
