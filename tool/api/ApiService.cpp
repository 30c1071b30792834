/*
 * Answers API requests for a set of configured registers. Admit decides from the method, path and
 * token alone whether a request is taken. Handle admits again, then Route finds the handler,
 * passing through Idempotent when a non-GET request carries an Idempotency-Key. Handlers find the
 * register and page, check the body at once, and hand the register work to Enqueue as a Job on
 * that register's queue; the client then either waits for the job's answer or gets 202 and polls
 * ShowJob. A PageTask, shared by a handler and its job, holds the page and the ApiHost through
 * which the job talks to the register.
 */
#include "tool/api/ApiService.h"

#include "tool/api/ApiHost.h"
#include "tool/api/ApiRoutes.h"
#include "tool/backup/RegisterBackup.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/data/Error.h"
#include "tool/data/QtText.h"
#include "tool/exchange/LastKnownState.h"
#include "tool/exchange/PageJson.h"
#include "tool/exchange/TableCopy.h"
#include "tool/link/Fields.h"
#include "tool/pages/PageSetup.h"
#include "tool/session/RegisterSession.h"
#include "tool/shell/ModelList.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonParseError>
#include <QString>
#include <QUuid>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>

namespace tillora {

namespace {

ApiResponse NotFound(const std::string& message) {
    return ErrorResponse(404, "not_found", message);
}

// Roles are tried in the order given, and an action without a Handler counts as absent. ReadPage
// asks for {ReadAll, Report}, so a page that reads whole is read that way, and otherwise its
// Report action is used.
const PageAction* ActionOf(const TfrmBaseFrame& page, std::initializer_list<ActionRole> roles) {
    for (ActionRole role : roles)
        if (const PageAction* action = page.FindAction(role); action && action->Handler)
            return action;
    return nullptr;
}

QJsonArray NotesJson(const ApiHost& host) {
    QJsonArray notes;
    for (const std::string& note : host.Notes())
        notes.append(Qs(note));
    return notes;
}

std::optional<QJsonArray> RowsOf(const ApiRequest& request, ApiResponse& refusal) {
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(request.Body), &error);
    // Each refusal matches a line of the routes' refusal tables: invalid JSON, or a body other
    // than {"rows": [...]}, is 400, and an empty rows array is 422.
    if (error.error != QJsonParseError::NoError) {
        refusal = ErrorResponse(400, "bad_request",
                                "The body is not JSON: " + error.errorString().toStdString());
        return std::nullopt;
    }
    if (!document.isObject() || !document.object().value("rows").isArray()) {
        refusal = ErrorResponse(400, "bad_request", "The body must be {\"rows\": [...]}.");
        return std::nullopt;
    }
    QJsonArray rows = document.object().value("rows").toArray();
    if (rows.isEmpty()) {
        refusal = ErrorResponse(422, "no_rows", "The body holds no rows: nothing to write.");
        return std::nullopt;
    }
    return rows;
}

// 422 with the rows refused and why.
ApiResponse RowsRefused(const std::vector<ImportProblem>& problems, qsizetype rows,
                        const char* nothing) {
    // For 2 refused rows out of 5 in a PUT, the message is "2 of 5 rows were refused; nothing was
    // sent.", and the error object carries the problems under "rows".
    return ErrorResponse(
        422, "invalid_rows",
        fmt::format("{} of {} rows were refused; nothing was {}.", problems.size(), rows, nothing),
        QJsonObject{{"rows", ProblemsJson(problems)}});
}

} // namespace

std::string NewBackupFolder(const std::string& base, const std::string& registerName) {
    // The folder is base/registerName/ followed by the local time to the millisecond and the first
    // 8 characters of a new UUID. Two backups of one register started in the same millisecond
    // therefore still get separate folders.
    return QDir(Qs(base))
        .filePath(Qs(registerName) + "/" +
                  QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz") + "-" +
                  QUuid::createUuid().toString(QUuid::Id128).left(8))
        .toStdString();
}

// A page made for a request, with the host its job runs it through.
struct ApiService::PageTask {
    // Reg points into registers_, whose entries are held by unique_ptr and are only ever added, so
    // the reference stays valid for the service's lifetime. Host is built from the register's own
    // connection settings.
    PageTask(Register& reg, const PageInfo& info)
        : Reg(reg), Info(info), Host(reg.Config.Connection) {}

    // On the register's thread: runs the command of `page` (this task's
    // page or one of its siblings) as the job, through the register's
    // session; rows that could not be remembered as the register's are
    // noted in the answer.
    void Run(TfrmBaseFrame& page, const PageAction& action, JobProgress& progress) {
        Host.Attach(progress);
        const Settings& c = Reg.Config.Connection;
        // The session takes the connection's ServerIP, ServerPort and EcrLogNo, plus this task's
        // page name, even when `page` is a sibling opened for reading or deleting.
        RegisterSession session(
            page, {c.ServerIP, c.ServerPort, c.EcrLogNo, std::string(Info.ShortName)});
        // Rows the session could not remember do not fail the job; they are reported as a note in
        // the answer.
        const VerbResult result = session.Run(action);
        if (!result.NotRemembered.empty())
            Host.Note("The register's rows are not remembered: " + result.NotRemembered);
    }
    void Run(const PageAction& action, JobProgress& progress) { Run(*Page, action, progress); }
    // Another page of the same kind, through the same host.
    std::unique_ptr<TfrmBaseFrame> OpenSibling() {
        // The sibling is created through the same Host, so its notes land where Answer gathers
        // them.
        std::unique_ptr<TfrmBaseFrame> page = CreatePage(Info, Host);
        SetupPage(*page, EcrModel(Reg.Config.Connection.EcrModelIndex),
                  Reg.Config.Connection.DecPoint);
        return page;
    }
    // The register's rows whose keys the page lacks, read from it whole.
    std::unique_ptr<TfrmBaseFrame> RowsMissingFromPage(JobProgress& progress) {
        const std::unique_ptr<TfrmBaseFrame> registers = OpenSibling();
        // Called only when the page has ReadAll, since WritePage sets `deletes` from that, so the
        // dereference always finds an action. The whole register is read into one sibling.
        // CompareRows, keyed by the table's KeyField or by field 0 when there is none, lists the
        // rows held there whose keys Page lacks. Each of those rows is copied into a second
        // sibling, which is returned.
        Run(*registers, *ActionOf(*registers, {ActionRole::ReadAll}), progress);
        const MemTable& held = registers->MemTable;
        std::unique_ptr<TfrmBaseFrame> missing = OpenSibling();
        for (int row : CompareRows(Page->MemTable, held, std::max(held.KeyField(), 0)).Missing)
            CopyRow(held, row, missing->MemTable);
        return missing;
    }
    // The job's answer: `body` with what the page had to say.
    ApiResponse Answer(QJsonObject body) const {
        // The notes the host gathered during the job go under "notes". The status is always 200,
        // so a job that needs another status builds its ApiResponse itself.
        body.insert("notes", NotesJson(Host));
        return {200, body, {}};
    }

    Register& Reg;
    const PageInfo& Info;
    ApiHost Host;
    // Set by OpenPage after construction; the one-argument Run dereferences it.
    std::unique_ptr<TfrmBaseFrame> Page;
};

ApiService::ApiService(ApiConfig config) : config_(std::move(config)), access_(config_.Token) {
    // One Register is made per configured entry, keyed by its name. An entry whose name is already
    // taken is not added, because emplace keeps the first.
    for (const ApiRegister& reg : config_.Registers) {
        auto entry = std::make_unique<Register>();
        entry->Config = reg;
        registers_.emplace(reg.Name, std::move(entry));
    }
}

// The destructor stops with Stop's default grace.
ApiService::~ApiService() {
    Stop();
}

void ApiService::Stop(std::chrono::milliseconds grace) {
    // Set first, so Admit answers 503 to every new request while queued work drains.
    stopped_.store(true);
    // Every queue is closed before any wait, so all registers wind down together.
    for (auto& [name, reg] : registers_)
        reg->Queue.Close();
    // A single deadline makes `grace` the bound for all registers together, not for each one.
    const auto deadline = std::chrono::steady_clock::now() + grace;
    for (auto& [name, reg] : registers_)
        reg->Queue.WaitIdle(deadline);
    // Stop follows on every queue once each has gone idle or the shared deadline has passed.
    for (auto& [name, reg] : registers_)
        reg->Queue.Stop();
}

std::optional<ApiResponse> ApiService::Admit(const std::string& method, const std::string& path,
                                             const std::string& authorization) const {
    // The checks run in order: token, then stopping, then OPTIONS, then route. A request without a
    // valid token therefore learns nothing about paths, and a stopping server answers 503 even for
    // unknown paths.
    if (std::optional<ApiResponse> refusal = access_.Check(authorization))
        return refusal;
    if (stopped_.load())
        return ErrorResponse(503, "stopping", "The API server is stopping.");
    // OPTIONS is answered here, before FindRoute, which has no OPTIONS routes: 204 with the path's
    // Allow header, or 404 for an unknown path.
    if (method == "OPTIONS") {
        const std::string allowed = AllowedMethods(path);
        if (allowed.empty())
            return NotFound("No such resource: " + path);
        return ApiResponse{204, {}, {{"Allow", allowed}}};
    }
    std::map<std::string, std::string> params;
    ApiResponse refusal;
    // The params found here are discarded; Route finds the route again and keeps them in the
    // request.
    if (FindRoute(method, path, params, refusal) == nullptr)
        return refusal;
    return std::nullopt;
}

ApiResponse ApiService::Handle(ApiRequest request, const std::string& authorization) {
    // Admit runs again here even though ApiServer::Refused ran it before the body, so a server
    // that began stopping in between answers 503.
    if (std::optional<ApiResponse> refusal = Admit(request.Method, request.Path, authorization))
        return *refusal;
    try {
        // Any std::exception escaping the route becomes a 500 carrying its message.
        return Route(request);
    } catch (const std::exception& e) {
        return ErrorResponse(500, "internal", e.what());
    }
}

ApiResponse ApiService::Route(ApiRequest& request) {
    ApiResponse refusal;
    const ApiRoute* route = FindRoute(request.Method, request.Path, request.Params, refusal);
    if (route == nullptr)
        return refusal;
    // HEAD maps to the GET route as well, so only PUT, PATCH, DELETE and POST with a key go
    // through the idempotency store; a request without a key runs directly.
    if (std::string_view(route->Method) != "GET" && !request.IdempotencyKey.empty())
        return Idempotent(request, *route);
    return (this->*route->Handler)(request);
}

ApiResponse ApiService::Idempotent(ApiRequest& request, const ApiRoute& route) {
    const std::string& key = request.IdempotencyKey;
    // A key that is too long is refused before the store sees it.
    if (key.size() > IdempotencyStore::kMaxKeyLength)
        return ErrorResponse(400, "bad_request",
                             fmt::format("An Idempotency-Key has at most {} characters.",
                                         IdempotencyStore::kMaxKeyLength));
    // Begin sorts the request into one of four outcomes: the first under this key, a repeat of an
    // answered one, one still running, or a different request under a reused key.
    const auto claim = idempotency_.Begin(key, request, IdempotencyStore::Clock::now());
    switch (claim.Result) {
    case IdempotencyStore::Outcome::Repeat: {
        // The stored answer is replayed with its headers and with Idempotent-Replayed added. For a
        // request first sent with respond-async, this is the same 202 with the same job Location.
        ApiResponse answer = claim.Answer;
        answer.Headers.emplace_back("Idempotent-Replayed", "true");
        return answer;
    }
    case IdempotencyStore::Outcome::Running:
        return ErrorResponse(409, "conflict",
                             "The first request with this Idempotency-Key is still running.");
    case IdempotencyStore::Outcome::Mismatch:
        return ErrorResponse(422, "idempotency_key_reused",
                             "This Idempotency-Key came with another request.");
    case IdempotencyStore::Outcome::First:
        break;
    }
    ApiResponse answer;
    try {
        // The answer decides what happens to the key below. A 503 (such as a full queue), 400 or
        // 401 frees it. Every other status is stored and replayed for the key, including a 404 or
        // 422 that a job gave after reading the register.
        answer = (this->*route.Handler)(request);
    } catch (...) {
        // A handler that throws leaves the key free, so the same request may be sent again.
        idempotency_.Forget(key);
        throw;
    }
    // A request refused before anything was done may be sent again as it is.
    if (answer.Status == 503 || answer.Status == 400 || answer.Status == 401)
        idempotency_.Forget(key);
    else
        idempotency_.Finish(key, answer, IdempotencyStore::Clock::now());
    return answer;
}

ApiService::Register* ApiService::FindRegister(const ApiRequest& request, ApiResponse& refusal) {
    // The name comes from the {name} segment that FindRoute put into Params.
    const auto found = registers_.find(request.Param("name"));
    if (found == registers_.end()) {
        refusal = NotFound("No register is named \"" + request.Param("name") + "\".");
        return nullptr;
    }
    return found->second.get();
}

const PageInfo* ApiService::FindPageOf(const ApiRequest& request, Register*& found,
                                       ApiResponse& refusal) {
    found = FindRegister(request, refusal);
    if (found == nullptr)
        return nullptr;
    const Register& reg = *found;
    const TEcrModel& model = EcrModel(reg.Config.Connection.EcrModelIndex);
    // The page must exist in the catalog and be on the register's model; otherwise the answer is
    // 404 naming the model.
    const PageInfo* info = FindPage(request.Param("page"));
    if (info == nullptr || !OnModel(info->Models, ModelIndex(model))) {
        refusal = NotFound(fmt::format("The model {} has no page \"{}\".", model.ModelName,
                                       request.Param("page")));
        return nullptr;
    }
    // Segment 3 of every route that reaches here is "pages" or "reports", and a page must sit
    // under the one its group asks for. A report asked for under pages/ gets a 404 giving its
    // reports/ path, and a page asked for under reports/ gets one giving its pages/ path.
    const bool underReports = PathSegments(request.Path).at(3) == "reports";
    if ((info->Group == PageGroup::Reports) != underReports) {
        refusal = NotFound(fmt::format("\"{}\" is {}: it is at {}.", info->ShortName,
                                       underReports ? "not a report" : "a report",
                                       PagePath(reg.Config.Name, *info)));
        return nullptr;
    }
    return info;
}

std::shared_ptr<ApiService::PageTask> ApiService::OpenPage(const ApiRequest& request,
                                                           ApiResponse& refusal) {
    Register* reg = nullptr;
    const PageInfo* info = FindPageOf(request, reg, refusal);
    if (info == nullptr)
        return nullptr;
    auto task = std::make_shared<PageTask>(*reg, *info);
    // The page is created after the task, so it works through the task's own Host. SetupPage then
    // gives it the register's model and decimal point.
    task->Page = CreatePage(*info, task->Host);
    SetupPage(*task->Page, EcrModel(reg->Config.Connection.EcrModelIndex),
              reg->Config.Connection.DecPoint);
    return task;
}

ApiResponse ApiService::Enqueue(Register& reg, const ApiRequest& request,
                                const std::string& operation, Job::Work work) {
    // Each job gets a fresh UUID as its id, which ShowJob later looks up.
    auto job =
        std::make_shared<Job>(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(),
                              reg.Config.Name, operation, std::move(work));
    // A queue that refuses the job is answered 503 with Retry-After: 5. Idempotent then frees the
    // key, so a retry runs anew.
    if (!reg.Queue.Submit(job)) {
        ApiResponse refusal = ErrorResponse(
            503, "busy",
            fmt::format("The register \"{}\" has {} operations waiting; try again later.",
                        reg.Config.Name, RegisterQueue::kMaxWaiting));
        refusal.Headers.emplace_back("Retry-After", "5");
        return refusal;
    }
    // Only jobs asked for in the background are added to jobs_, so ShowJob finds those and not
    // jobs a client waited for.
    if (request.RespondAsync) {
        jobs_.Add(job, Job::Clock::now());
        ApiResponse accepted{202, job->Describe(), {{"Location", job->Location()}}};
        accepted.Headers.emplace_back("Preference-Applied", "respond-async");
        return accepted;
    }
    // Otherwise this pool thread blocks until the job has its answer, which becomes the request's
    // answer.
    return job->Wait();
}

// ---- routes ----

ApiResponse ApiService::ListRegisters(const ApiRequest& /*request*/) {
    QJsonArray list;
    for (const auto& [name, reg] : registers_) {
        const Settings& c = reg->Config.Connection;
        QJsonObject entry{{"name", Qs(name)},
                          {"server", Qs(c.ServerIP)},
                          {"port", c.ServerPort},
                          {"ecr", c.EcrLogNo},
                          {"model", Qs(EcrModel(c.EcrModelIndex).ModelName)},
                          {"busy", reg->Queue.Busy()},
                          {"waiting", static_cast<qint64>(reg->Queue.Waiting())}};
        // What runs on it and how far it is (its id only to the client that asked for it).
        if (const std::shared_ptr<Job> running = reg->Queue.Running()) {
            const QJsonObject job = running->Describe();
            entry.insert("running", QJsonObject{{"operation", job.value("operation")},
                                                {"rows", job.value("rows")}});
        }
        list.append(entry);
    }
    return {200, QJsonObject{{"registers", list}}, {}};
}

ApiResponse ApiService::ListPages(const ApiRequest& request) {
    ApiResponse refusal;
    Register* reg = FindRegister(request, refusal);
    if (reg == nullptr)
        return refusal;
    // Each page's path comes from PagePath, so the list points to reports/ or pages/ just as
    // FindPageOf expects.
    const TEcrModel& model = EcrModel(reg->Config.Connection.EcrModelIndex);
    const std::string& name = reg->Config.Name;
    return {200,
            QJsonObject{
                {"register", Qs(name)},
                {"model", Qs(model.ModelName)},
                {"pages",
                 PagesJson(model, [&name](const PageInfo& info) { return PagePath(name, info); })}},
            {}};
}

ApiResponse ApiService::ReadPage(const ApiRequest& request) {
    ApiResponse refusal;
    const std::shared_ptr<PageTask> task = OpenPage(request, refusal);
    if (task == nullptr)
        return refusal;
    const PageInfo* info = &task->Info;
    // The answer is 405 when the page has neither a whole read nor a report, or has no table file
    // for its rows.
    const PageAction* action = ActionOf(*task->Page, {ActionRole::ReadAll, ActionRole::Report});
    if (action == nullptr || !task->Page->HasTableFile())
        return ErrorResponse(405, "not_supported",
                             fmt::format("The page \"{}\" is not read as rows.", info->ShortName));
    // The task is captured by shared_ptr, so the page and the host outlive this call when the
    // client does not wait. The read fills task->Page, and PageJson turns that page into the
    // answer.
    return Enqueue(task->Reg, request, "read " + std::string(info->ShortName),
                   [task, action, info](JobProgress& progress) {
                       task->Run(*action, progress);
                       return task->Answer(PageJson(*info, *task->Page));
                   });
}

ApiResponse ApiService::ReadReport(const ApiRequest& request) {
    ApiResponse refusal;
    Register* reg = nullptr;
    // An unknown register or page, or a page that is not a report, is refused here by the same
    // checks OpenPage makes. A report that passes is then read through ReadPage.
    const PageInfo* info = FindPageOf(request, reg, refusal);
    if (info == nullptr)
        return refusal;
    return ReadPage(request);
}

ApiResponse ApiService::WritePage(const ApiRequest& request) {
    ApiResponse refusal;
    const std::shared_ptr<PageTask> task = OpenPage(request, refusal);
    if (task == nullptr)
        return refusal;
    const PageInfo* info = &task->Info;
    const PageAction* action = ActionOf(*task->Page, {ActionRole::WriteAll});
    if (action == nullptr || !task->Page->HasTableFile())
        return ErrorResponse(405, "not_supported",
                             fmt::format("The page \"{}\" cannot write rows.", info->ShortName));
    const std::optional<QJsonArray> rows = RowsOf(request, refusal);
    if (!rows)
        return refusal;
    // Every row is checked here, before the register is asked for anything.
    const ImportReport taken = TakeJsonRows(*task->Page, *rows, ImportMode::Replace);
    // Replace mode leaves the page holding exactly the body's rows. Any problem is answered with
    // 422 before a job exists, so the register is never contacted.
    if (!taken.Problems.empty())
        return RowsRefused(taken.Problems, rows->size(), "sent");
    // count is the number of rows on the page after taking the body, and the answer reports it as
    // written.
    const int count = task->Page->MemTable.RecordCount();
    // Pages that both read whole and delete selected rows get the rows the body lacks deleted. On
    // other pages, the rows the body leaves out keep their values.
    const bool deletes = ActionOf(*task->Page, {ActionRole::ReadAll}) != nullptr &&
                         ActionOf(*task->Page, {ActionRole::DeleteSelected}) != nullptr;
    return Enqueue(task->Reg, request, "write " + std::string(info->ShortName),
                   [task, action, deletes, info, count](JobProgress& progress) {
                       // The register's rows the body lacks go first: they
                       // are to go in any case, and a full register has
                       // room for the body's new rows once they are gone.
                       const std::unique_ptr<TfrmBaseFrame> gone =
                           deletes ? task->RowsMissingFromPage(progress) : nullptr;
                       // Worked through: the register holds keys 1, 2 and 3, and the body holds 2,
                       // 3 and 4. The whole read finds 1 missing from the body, so 1 is selected
                       // and deleted; the write then sends 2, 3 and 4, answering written 3 and
                       // deleted 1.
                       const int deleted = gone ? gone->MemTable.RecordCount() : 0;
                       if (deleted > 0) {
                           // Every row of `gone` is selected, because the delete action works on
                           // the selected rows.
                           gone->SelectEveryRow();
                           task->Run(*gone, *ActionOf(*gone, {ActionRole::DeleteSelected}),
                                     progress);
                       }
                       task->Run(*action, progress);
                       QJsonObject answer{{"page", Qs(info->ShortName)}, {"written", count}};
                       // "deleted" appears only on pages that delete, and is 0 when the body
                       // lacked none of the register's rows.
                       if (deletes)
                           answer.insert("deleted", deleted);
                       return task->Answer(answer);
                   });
}

// The rows given change only the fields they give: the register's rows of
// their keys are read first (a key it lacks is a new row with the page's
// defaults), the given values are put on them and checked as a file's rows
// are, and only then are the rows written. A refused row writes nothing.
ApiResponse ApiService::WriteRows(const ApiRequest& request) {
    ApiResponse refusal;
    const std::shared_ptr<PageTask> task = OpenPage(request, refusal);
    if (task == nullptr)
        return refusal;
    const PageInfo* info = &task->Info;
    const PageAction* read = ActionOf(*task->Page, {ActionRole::ReadSelected});
    const PageAction* write = ActionOf(*task->Page, {ActionRole::WriteSelected});
    const MemTable& table = task->Page->MemTable;
    // A selected read and a selected write are both needed, as is a key field that matches the
    // given rows to the register's rows.
    if (read == nullptr || write == nullptr || table.KeyField() < 0)
        return ErrorResponse(
            405, "not_supported",
            fmt::format("The page \"{}\" cannot write selected rows.", info->ShortName));
    const std::optional<QJsonArray> rows = RowsOf(request, refusal);
    if (!rows)
        return refusal;
    // The rows' keys, each a row of the page for the read to fill.
    const QString keyName = QString::fromStdString(table.FieldDefAt(table.KeyField()).Name);
    QJsonArray keys;
    std::vector<ImportProblem> missing;
    for (int i = 0; i < rows->size(); ++i) {
        // A row that is not an object reads as an empty object, so it too is refused for lacking
        // its key.
        const QJsonValue key = (*rows)[i].toObject().value(keyName);
        // A key that is only spaces counts as missing, just like null or an absent member, and its
        // row index goes into the 422.
        if (key.isNull() || key.isUndefined() ||
            (key.isString() && key.toString().trimmed().isEmpty()))
            missing.push_back(
                {i, keyName.toStdString(), "The row gives no " + keyName.toStdString() + "."});
        keys.append(QJsonObject{{keyName, key}});
    }
    // A field given as null or "" would keep the register's value while the
    // answer says "written": a change that gives no value is refused.
    for (int i = 0; i < rows->size(); ++i) {
        const QJsonObject row = (*rows)[i].toObject();
        // Every member except the key is checked, so a row that gives its key and "name": "" is
        // refused for name.
        for (auto field = row.begin(); field != row.end(); ++field)
            if (field.key() != keyName &&
                (field.value().isNull() ||
                 (field.value().isString() && field.value().toString().isEmpty())))
                missing.push_back({i, field.key().toStdString(),
                                   "The row gives no value for " + field.key().toStdString() +
                                       ": leave the field out to keep the register's value."});
    }
    // Both loops finish before this check, so a single 422 lists every row and field at fault, and
    // nothing is queued.
    if (!missing.empty())
        return RowsRefused(missing, rows->size(), "sent");
    // The keys alone are placed as the page's rows, for the ReadSelected run to fill from the
    // register. If the page's checks refuse a key itself, the answer is 422 here.
    if (const ImportReport placed = TakeJsonRows(*task->Page, keys, ImportMode::Replace);
        !placed.Problems.empty())
        return RowsRefused(placed.Problems, rows->size(), "sent");
    task->Page->SelectEveryRow();
    // The answer's count is the number of rows given, not the number of fields changed.
    const int count = static_cast<int>(rows->size());
    return Enqueue(task->Reg, request, "write rows of " + std::string(info->ShortName),
                   [task, read, write, info, count, rows = *rows](JobProgress& progress) {
                       task->Run(*read, progress);
                       // UpdateByKey lays each given row's fields over the row of its key that was
                       // read from the register, and checks the result. A refusal here comes after
                       // the read but before any write, so the 422 says nothing was written.
                       const ImportReport taken =
                           TakeJsonRows(*task->Page, rows, ImportMode::UpdateByKey);
                       if (!taken.Problems.empty())
                           return RowsRefused(taken.Problems, rows.size(), "written");
                       // All rows are selected again, so the write takes every row the page now
                       // holds.
                       task->Page->SelectEveryRow();
                       task->Run(*write, progress);
                       return task->Answer({{"page", Qs(info->ShortName)}, {"written", count}});
                   });
}

ApiResponse ApiService::DeleteRow(const ApiRequest& request) {
    ApiResponse refusal;
    const std::shared_ptr<PageTask> task = OpenPage(request, refusal);
    if (task == nullptr)
        return refusal;
    const PageInfo* info = &task->Info;
    const PageAction* action = ActionOf(*task->Page, {ActionRole::DeleteSelected});
    const PageAction* read = ActionOf(*task->Page, {ActionRole::ReadSelected});
    MemTable& table = task->Page->MemTable;
    // The key is written into field 0 below, so a page without fields cannot take one.
    if (action == nullptr || read == nullptr || table.FieldCount() == 0)
        return ErrorResponse(405, "not_supported",
                             fmt::format("The page \"{}\" cannot delete a row.", info->ShortName));
    const std::string& keyText = request.Param("key");
    std::int64_t key = 0;
    // The {key} segment must be a whole 64-bit number with nothing after it. "12" and "-3" pass,
    // while "12a", "" and "+12" give 400, since from_chars does not take a leading plus sign.
    const auto [end, error] = std::from_chars(keyText.data(), keyText.data() + keyText.size(), key);
    if (error != std::errc() || end != keyText.data() + keyText.size())
        return ErrorResponse(400, "bad_request", "\"" + keyText + "\" is not a row's key.");
    try {
        // The key becomes the page's only row. If the field refuses the value it raises Error, the
        // row is cancelled, and the answer is 422.
        table.Append();
        table.Fields(0).SetAsInteger(key);
        table.Post();
    } catch (const Error& e) {
        table.Cancel();
        return ErrorResponse(422, "invalid_key", e.what());
    }
    task->Page->SelectEveryRow();
    return Enqueue(
        task->Reg, request, "delete a row of " + std::string(info->ShortName),
        [task, read, action, info, key](JobProgress& progress) {
            // The register's answer to the key says whether it holds the row:
            // it answers a key it lacks with its next row or its table's end.
            task->Host.KeepAnswers(true);
            // Answers are kept only around this read, so the answers checked below are the read's
            // own.
            task->Run(*read, progress);
            task->Host.KeepAnswers(false);
            const std::vector<std::string>& answers = task->Host.Answers();
            // The row is taken as present only if some answer carries the key in the field that
            // Int64Field(answer, 1, -1) reads. Otherwise the job answers 404, and the delete never
            // runs.
            if (std::none_of(answers.begin(), answers.end(), [key](const std::string& answer) {
                    return Int64Field(answer, 1, -1) == key;
                }))
                return NotFound(fmt::format("The register holds no row {} on the page \"{}\"; "
                                            "nothing was deleted.",
                                            key, info->ShortName));
            task->Page->SelectEveryRow();
            task->Run(*action, progress);
            // The key is returned as text, which keeps every digit of a 64-bit key; a JSON number,
            // held as a double in QJsonValue, would round keys beyond 2^53.
            return task->Answer({{"page", Qs(info->ShortName)}, {"deleted", QString::number(key)}});
        });
}

ApiResponse ApiService::BackUp(const ApiRequest& request) {
    ApiResponse refusal;
    Register* reg = FindRegister(request, refusal);
    if (reg == nullptr)
        return refusal;
    // Without a backup folder in the configuration, the route answers 405, as its refusal table
    // says.
    if (config_.BackupFolder.empty())
        return ErrorResponse(405, "not_supported", "This server keeps no backups (--backup-dir).");
    // The settings and the folder are copied into the job, so it needs nothing from the register
    // entry or the request. The folder's time is when the request came in, not when the job
    // starts.
    const Settings settings = reg->Config.Connection;
    const std::string folder = NewBackupFolder(config_.BackupFolder, reg->Config.Name);
    return Enqueue(*reg, request, "backup", [settings, folder](JobProgress& progress) {
        // The backup uses a host of its own rather than a PageTask's, attached to the job's
        // progress in the same way.
        ApiHost host(settings);
        host.Attach(progress);
        // The page counts are in the answer; the warnings go with it.
        TRegisterBackup backup(host, EcrModel(settings.EcrModelIndex), settings.DecPoint,
                               [&host](const std::string& said) {
                                   // Only lines starting "Warning: " become notes; nothing else
                                   // the backup reports is kept.
                                   if (said.starts_with("Warning: "))
                                       host.Note(said);
                               });
        const BackupManifest manifest = backup.Backup(folder, /*replace=*/false);
        QJsonArray pages;
        for (const BackupManifest::Page& page : manifest.Pages) {
            QJsonArray badTexts;
            for (const std::string& line : page.BadTexts)
                badTexts.append(Qs(line));
            pages.append(QJsonObject{{"page", Qs(page.ShortName)},
                                     {"file", Qs(page.File)},
                                     {"rows", page.Rows},
                                     {"checksum", Qs(page.Checksum)},
                                     {"badTexts", badTexts}});
        }
        // The answer is 201 because a new folder was made. Each page's file, row count, checksum
        // and bad texts come from the manifest.
        return ApiResponse{201,
                           QJsonObject{{"folder", Qs(folder)},
                                       {"created", Qs(manifest.Created)},
                                       {"model", Qs(manifest.Model)},
                                       {"pages", pages},
                                       {"notes", NotesJson(host)}},
                           {}};
    });
}

ApiResponse ApiService::ShowJob(const ApiRequest& request) {
    // Find is given the current time, so a job more than JobStore::kKeep past its end reads as
    // absent and gets the 404 below.
    const std::shared_ptr<Job> job = jobs_.Find(request.Param("id"), Job::Clock::now());
    if (job == nullptr)
        return NotFound(fmt::format(
            "No job \"{}\" (a job is kept from its start until {} minutes after its end).",
            request.Param("id"), JobStore::kKeep.count()));
    return {200, job->Describe(), {}};
}

ApiResponse ApiService::ShowOpenApi(const ApiRequest& /*request*/) {
    // The description is built by OpenApiDocument.
    return {200, OpenApiDocument(), {}};
}

} // namespace tillora
