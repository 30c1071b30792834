#pragma once
// Who answers the question a page's command asks before it runs ("Write all
// departments into ECR 1?"). The front end that runs the command for the
// user gives its own: the window's dialog, tillora-cli's --yes, the API's
// request, which is itself the confirmation. Without one the page asks its
// host.
#include <string>

namespace tillora {

class Questions {
public:
    virtual ~Questions() = default;
    // True for Yes. `defaultNo`: a question whose safe answer is No (a
    // dialog offers No first).
    virtual bool Confirm(const std::string& question, bool defaultNo) = 0;
};

// Yes to every question: the user confirmed the whole once, before it began
// (a restore, a write of the changed rows), and its steps ask nothing more.
class ConfirmedBefore final : public Questions {
public:
    bool Confirm(const std::string& /*question*/, bool /*defaultNo*/) override { return true; }
};

} // namespace tillora
