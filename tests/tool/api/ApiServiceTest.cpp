// The API's behaviour without a network or a register: routes, the token,
// the description, answers kept by key, and the register's line of jobs.
#include "tool/api/ApiService.h"
#include "tool/api/IdempotencyStore.h"
#include "tool/api/JobStore.h"
#include "tool/api/RegisterQueue.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

namespace tillora {
namespace {

// Builds a request from a method, a path and a body only. Every other field, the idempotency key
// among them, keeps its default, which is why Keyed sets the key afterwards.
ApiRequest Request(std::string method, std::string path, std::string body = {}) {
    ApiRequest request;
    request.Method = std::move(method);
    request.Path = std::move(path);
    request.Body = std::move(body);
    return request;
}

// Reads error.code from the answer's JSON. When the answer has no error object, Qt's defaults turn
// the missing values into an empty string, which is why the cases that succeed expect "".
std::string Code(const ApiResponse& response) {
    return response.Body.value("error").toObject().value("code").toString().toStdString();
}

// A register nobody listens for: nothing in these tests may reach it.
ApiConfig Config(const std::string& token = {}) {
    // The only register, shop1, points at port 1 on the loopback address with a link timeout of 1.
    // The tests send only what is answered or refused before the register is asked.
    Settings nowhere;
    nowhere.ServerIP = "127.0.0.1";
    nowhere.ServerPort = 1;
    nowhere.LinkTimeout = 1;
    // The token defaults to empty. Tests built with Config() send an empty Authorization and still
    // expect 200, so with this empty token the check lets them through.
    return ApiConfig{{{"shop1", nowhere}}, token, {}};
}

// Only the exact token after the scheme passes. A prefix (s3cre), a longer token (s3cret2),
// another scheme, a missing space, or nothing after the scheme each get 401.
TEST(ApiService, AsksForTheBearerToken) {
    ApiService service(Config("s3cret"));
    struct Case {
        std::string Authorization;
        int Status;
    } cases[] = {
        {"", 401},
        {"Bearer wrong", 401},
        {"Bearer s3cre", 401},
        {"Bearer s3cret2", 401},
        {"Basic s3cret", 401},
        {"Bearers3cret", 401},
        {"Bearer", 401},
        {"Bearer ", 401},
        {"Bearer s3cret", 200},
        // The scheme's name in any case, then one or more spaces.
        {"bearer s3cret", 200},
        {"BEARER  s3cret", 200},
    };
    // GET /v1/registers answers 200 from the configuration alone, so each status here comes from
    // the token check. Every 401 must also carry the code "unauthorized".
    for (const Case& c : cases) {
        const ApiResponse response =
            service.Handle(Request("GET", "/v1/registers"), c.Authorization);
        EXPECT_EQ(response.Status, c.Status) << c.Authorization;
        if (c.Status == 401) {
            EXPECT_EQ(Code(response), "unauthorized");
        }
    }
}

// What the server asks before it reads a body: the token, then the route
// and the method. A request that passes is not handled yet.
TEST(ApiService, AdmitsByTheHeadAlone) {
    ApiService service(Config("s3cret"));
    struct Case {
        const char* Method;
        const char* Path;
        const char* Authorization;
        // 0 stands for Admit returning no response, which lets the request go on to be read and
        // handled.
        int Status; // 0: admitted
    } cases[] = {
        {"PUT", "/v1/registers/shop1/pages/items", "", 401},
        {"PUT", "/v1/nothing", "", 401},
        {"PUT", "/v1/registers/shop1/pages/items", "Bearer s3cret", 0},
        {"PUT", "/v1/registers/nowhere/pages/items", "Bearer s3cret", 0},
        {"PUT", "/v1/nothing", "Bearer s3cret", 404},
        {"POST", "/v1/registers/shop1/pages/items", "bearer s3cret", 405},
        {"GET", "/v1/jobs/x", "Bearer s3cret", 0},
        // HEAD goes where GET goes; OPTIONS is answered from the head alone.
        {"HEAD", "/v1/registers/shop1/pages/items", "Bearer s3cret", 0},
        {"HEAD", "/v1/registers/shop1/backup", "Bearer s3cret", 405},
        {"OPTIONS", "/v1/registers/shop1/pages/items", "Bearer s3cret", 204},
        {"OPTIONS", "/v1/registers/shop1/pages/items", "", 401},
        {"OPTIONS", "/v1/nothing", "Bearer s3cret", 404},
    };
    for (const Case& c : cases) {
        // The token is checked before the route: /v1/nothing is 401 without a token and 404 with
        // one. The register's name is not checked at this stage, so nowhere is admitted and only
        // Handle refuses it. For OPTIONS on a known route, Admit returns the answer itself, a 204.
        const std::optional<ApiResponse> refusal = service.Admit(c.Method, c.Path, c.Authorization);
        EXPECT_EQ(refusal ? refusal->Status : 0, c.Status) << c.Method << ' ' << c.Path;
    }
    // Returns the Allow header of whatever Admit answers. It returns "(none)" when Admit lets the
    // request through or its answer has no Allow header.
    const auto allow = [&service](const char* method, const char* path) {
        const std::optional<ApiResponse> answer = service.Admit(method, path, "Bearer s3cret");
        for (const auto& [name, value] : answer ? answer->Headers : decltype(answer->Headers){})
            if (name == "Allow")
                return value;
        return std::string("(none)");
    };
    // The Allow list follows the route: pages/items takes reads and writes, backup takes only
    // POST. A 405 for a wrong method carries the list too, as PUT on /v1/registers shows.
    EXPECT_EQ(allow("OPTIONS", "/v1/registers/shop1/pages/items"),
              "GET, HEAD, PUT, PATCH, OPTIONS");
    EXPECT_EQ(allow("OPTIONS", "/v1/registers/shop1/backup"), "POST, OPTIONS");
    EXPECT_EQ(allow("PUT", "/v1/registers"), "GET, HEAD, OPTIONS");
    // After Stop, Admit refuses with 503 even a request that has the right token.
    service.Stop();
    const auto stopping = service.Admit("GET", "/v1/registers", "Bearer s3cret");
    ASSERT_TRUE(stopping.has_value());
    EXPECT_EQ(stopping->Status, 503);
}

TEST(ApiService, RoutesByPathAndMethod) {
    // Config() has an empty token, so the empty Authorization passed below is admitted and each
    // status comes from routing and handling.
    ApiService service(Config());
    struct Case {
        const char* Method;
        const char* Path;
        int Status;
        const char* Code;
    } cases[] = {
        {"GET", "/v1/registers", 200, ""},
        {"GET", "/v1/registers/", 200, ""},
        {"GET", "/v1/registers/shop1/pages", 200, ""},
        {"GET", "/v1/nothing", 404, "not_found"},
        {"GET", "/v1/registers/shop2/pages", 404, "not_found"},
        {"GET", "/v1/registers/shop1/pages/nopage", 404, "not_found"},
        // Reports under reports/ only, the other pages under pages/ only.
        {"GET", "/v1/registers/shop1/reports/items", 404, "not_found"},
        {"GET", "/v1/registers/shop1/pages/departments-report", 404, "not_found"},
        {"PUT", "/v1/registers/shop1/pages/departments-report", 404, "not_found"},
        {"HEAD", "/v1/registers", 200, ""},
        {"POST", "/v1/registers", 405, "method_not_allowed"},
        {"DELETE", "/v1/registers/shop1/pages/items", 405, "method_not_allowed"},
        {"GET", "/v1/jobs/unknown", 404, "not_found"},
        {"PUT", "/v1/registers/shop1/pages/items", 400, "bad_request"},
        {"DELETE", "/v1/registers/shop1/pages/items/x12", 400, "bad_request"},
        {"DELETE", "/v1/registers/shop1/pages/departments/3", 405, "not_supported"},
    };
    for (const Case& c : cases) {
        // Handle runs the whole path. PUT on pages/items with no body gives 400. DELETE on
        // pages/items itself is method_not_allowed, while a DELETE on one departments row reaches
        // its route and is refused as not_supported.
        const ApiResponse response = service.Handle(Request(c.Method, c.Path), "");
        EXPECT_EQ(response.Status, c.Status) << c.Method << ' ' << c.Path;
        EXPECT_EQ(Code(response), c.Code) << c.Method << ' ' << c.Path;
    }
    // The page list must name at least items and departments; its order and any other pages are
    // not checked.
    const ApiResponse pages = service.Handle(Request("GET", "/v1/registers/shop1/pages"), "");
    std::set<std::string> names;
    for (const QJsonValue& page : pages.Body.value("pages").toArray())
        names.insert(page.toObject().value("page").toString().toStdString());
    EXPECT_TRUE(names.contains("items") && names.contains("departments")) << pages.BodyText();
    // A 405 carries exactly one header, Allow, listing the methods that path does take.
    const ApiResponse wrong = service.Handle(Request("POST", "/v1/registers"), "");
    ASSERT_EQ(wrong.Headers.size(), 1U);
    EXPECT_EQ(wrong.Headers[0],
              (std::pair<std::string, std::string>{"Allow", "GET, HEAD, OPTIONS"}));
}

// Every row is checked before anything is queued: refused rows name their
// index and field, and the register (which nobody serves) is never asked.
TEST(ApiService, RefusesRowsBeforeTheRegisterIsAsked) {
    // The refusal counts rows from zero. Index 0 is valid and is not listed; index 1 has the
    // unknown field Nope; index 2 repeats Row 1; index 3 has Row 100. So the refusal lists rows 1,
    // 2 and 3.
    ApiService service(Config());
    const ApiResponse refused = service.Handle(
        Request("PUT", "/v1/registers/shop1/pages/departments",
                R"({"rows": [{"Row": "1", "DepName": "Bread", "VAT": "2", "Price": "1.00"},
                             {"Row": "2", "Nope": "x"},
                             {"Row": "1", "DepName": "Twice"},
                             {"Row": "100", "DepName": "Too far"}]})"),
        "");
    EXPECT_EQ(refused.Status, 422) << refused.BodyText();
    EXPECT_EQ(Code(refused), "invalid_rows");
    const QJsonArray rows = refused.Body.value("error").toObject().value("rows").toArray();
    ASSERT_EQ(rows.size(), 3) << refused.BodyText();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i].toObject().value("row").toInt(), i + 1) << refused.BodyText();
    // The entry for index 3, whose Row is 100, is refused on the field Row.
    EXPECT_EQ(rows[2].toObject().value("field").toString(), "Row") << refused.BodyText();
    // An empty rows array is refused with 422 as well; it is not accepted as nothing to write.
    const ApiResponse empty = service.Handle(
        Request("PUT", "/v1/registers/shop1/pages/departments", R"({"rows": []})"), "");
    EXPECT_EQ(empty.Status, 422);
    // A body that is not JSON gets 400, kept apart from the 422 given to rows that parse but do
    // not pass.
    const ApiResponse notJson =
        service.Handle(Request("PATCH", "/v1/registers/shop1/pages/items", "{rows"), "");
    EXPECT_EQ(notJson.Status, 400);
    // PATCH changes the fields given: one given without a value is refused,
    // not answered "written" while the register keeps its value.
    const ApiResponse blank =
        service.Handle(Request("PATCH", "/v1/registers/shop1/pages/items",
                               R"({"rows": [{"PLU": "5", "Prc": "1.20"}, {"PLU": "6", "Name": ""},
                             {"PLU": "7", "Name": null, "Prc": "2.00"}]})"),
                       "");
    // Counting from zero again: row 0 gives only Prc and passes. Row 1 gives Name as "" and row 2
    // gives Name as null, so both are refused, even though row 2 also gives a Prc.
    EXPECT_EQ(blank.Status, 422) << blank.BodyText();
    const QJsonArray blanks = blank.Body.value("error").toObject().value("rows").toArray();
    ASSERT_EQ(blanks.size(), 2) << blank.BodyText();
    EXPECT_EQ(blanks[0].toObject().value("row").toInt(), 1);
    // The blank string is refused on the field it blanks.
    EXPECT_EQ(blanks[0].toObject().value("field").toString(), "Name");
    EXPECT_EQ(blanks[1].toObject().value("row").toInt(), 2);
}

TEST(ApiService, DescribesEveryRouteInOpenApi) {
    // The description needs no token, since its checks run with an empty one.
    ApiService service(Config());
    const ApiResponse response = service.Handle(Request("GET", "/v1/openapi.json"), "");
    ASSERT_EQ(response.Status, 200);
    EXPECT_EQ(response.Body.value("openapi").toString(), "3.0.3");
    const QJsonObject paths = response.Body.value("paths").toObject();
    for (const ApiRoute& route : ApiRoutes()) {
        const QJsonObject operation =
            paths.value(route.Path).toObject().value(QString(route.Method).toLower()).toObject();
        EXPECT_FALSE(operation.isEmpty()) << route.Method << ' ' << route.Path;
        EXPECT_TRUE(operation.value("responses").toObject().contains("401"));
        EXPECT_EQ(operation.value("operationId").toString(), route.Id);
        // What the route's own handler may refuse is listed with the others.
        for (const ApiRefusal& refusal : route.Refusals)
            EXPECT_TRUE(
                operation.value("responses").toObject().contains(QString::number(refusal.Status)))
                << route.Method << ' ' << route.Path << ' ' << refusal.Status;
        // Only routes that take rows must declare a request body; the others are not checked for
        // one.
        if (route.TakesRows) {
            EXPECT_TRUE(operation.contains("requestBody")) << route.Path;
        }
    }
}

// Backups asked within the same millisecond each get a folder of their own.
TEST(ApiService, GivesEveryBackupAFolderOfItsOwn) {
    // Two hundred calls in a tight loop may share a millisecond. The set keeps distinct names
    // only, so a size of 200 means no two calls got the same folder. Each folder sits under the
    // root and then the register's name.
    std::set<std::string> folders;
    for (int i = 0; i < 200; ++i) {
        const std::string folder = NewBackupFolder("/backups", "shop1");
        EXPECT_TRUE(folder.starts_with("/backups/shop1/")) << folder;
        folders.insert(folder);
    }
    EXPECT_EQ(folders.size(), 200U);
}

// The key is fixed at k1 on the request and also passed to Begin separately. The body is what
// tells one request from another.
ApiRequest Keyed(const std::string& body) {
    ApiRequest request = Request("PUT", "/v1/registers/shop1/pages/items", body);
    request.IdempotencyKey = "k1";
    return request;
}

TEST(IdempotencyStore, AnswersARepeatWithTheFirstAnswerForADay) {
    IdempotencyStore store;
    // t0 lies 100 hours past the clock's epoch, and only offsets from it matter.
    const auto t0 = IdempotencyStore::Clock::time_point{} + std::chrono::hours(100);
    using Outcome = IdempotencyStore::Outcome;
    EXPECT_EQ(store.Begin("k1", Keyed("a"), t0).Result, Outcome::First);
    // The same key and body before Finish gives Running. A different body under that key gives
    // Mismatch, both before and after the first has finished.
    EXPECT_EQ(store.Begin("k1", Keyed("a"), t0).Result, Outcome::Running);
    EXPECT_EQ(store.Begin("k1", Keyed("b"), t0).Result, Outcome::Mismatch);
    store.Finish("k1", ApiResponse{200, QJsonObject{{"written", 3}}, {}}, t0);
    // At 23 hours the first answer comes back whole. At 25 hours it has lapsed, and the same
    // request starts afresh as First.
    const auto repeat = store.Begin("k1", Keyed("a"), t0 + std::chrono::hours(23));
    EXPECT_EQ(repeat.Result, Outcome::Repeat);
    EXPECT_EQ(repeat.Answer.Body.value("written").toInt(), 3);
    EXPECT_EQ(store.Begin("k1", Keyed("b"), t0 + std::chrono::hours(23)).Result, Outcome::Mismatch);
    EXPECT_EQ(store.Begin("k1", Keyed("a"), t0 + std::chrono::hours(25)).Result, Outcome::First);
    // Forget drops the key, including the run begun at 25 hours, so a different body is First
    // instead of Mismatch.
    store.Forget("k1");
    EXPECT_EQ(store.Begin("k1", Keyed("b"), t0 + std::chrono::hours(25)).Result, Outcome::First);
}

TEST(IdempotencyStore, KeepsAtMostItsCapOfKeysAndBytes) {
    using Outcome = IdempotencyStore::Outcome;
    const auto t0 = IdempotencyStore::Clock::time_point{} + std::chrono::hours(100);
    IdempotencyStore store;
    // Begins and finishes one key whose answer holds the given number of characters, at t0 plus
    // the given seconds. Each key must be new.
    const auto finish = [&store, t0](const std::string& key, std::size_t bytes, int second) {
        const auto now = t0 + std::chrono::seconds(second);
        ApiRequest request = Keyed(key);
        EXPECT_EQ(store.Begin(key, request, now).Result, Outcome::First) << key;
        store.Finish(key, ApiResponse{200, QJsonObject{{"notes", QString(bytes, 'x')}}, {}}, now);
    };
    // kMaxKeys + 1 keys with 10-character answers, one second apart. Only the count cap applies,
    // and the key past it pushes out k0, the oldest.
    for (std::size_t i = 0; i <= IdempotencyStore::kMaxKeys; ++i)
        finish("k" + std::to_string(i), 10, static_cast<int>(i));
    EXPECT_EQ(store.Keys(), IdempotencyStore::kMaxKeys);
    // An hour later every kept key is still within its day, so only the cap explains a First.
    const auto later = t0 + std::chrono::hours(1);
    // The newest are answered as before; the oldest went.
    const std::string newest = "k" + std::to_string(IdempotencyStore::kMaxKeys);
    EXPECT_EQ(store.Begin("k1", Keyed("k1"), later).Result, Outcome::Repeat);
    EXPECT_EQ(store.Begin(newest, Keyed(newest), later).Result, Outcome::Repeat);
    EXPECT_EQ(store.Begin("k0", Keyed("k0"), later).Result, Outcome::First);

    IdempotencyStore big;
    const std::size_t answer = 1024 * 1024;
    // Answers of 1024 × 1024 characters. fit is how many of them kMaxBytes would hold if each
    // counted only its characters.
    const std::size_t fit = IdempotencyStore::kMaxBytes / answer;
    for (std::size_t i = 0; i < fit + 4; ++i) {
        const std::string key = "b" + std::to_string(i);
        ASSERT_EQ(big.Begin(key, Keyed(key), t0).Result, Outcome::First);
        big.Finish(key, ApiResponse{200, QJsonObject{{"notes", QString(answer, 'x')}}, {}}, t0);
        // The byte total stays within the cap after every Finish, not just at the end.
        EXPECT_LE(big.Bytes(), IdempotencyStore::kMaxBytes) << i;
    }
    EXPECT_LT(big.Keys(), fit);
    // All keys share t0, yet b0, the first finished, is dropped and the last is kept.
    EXPECT_EQ(big.Begin("b0", Keyed("b0"), t0).Result, Outcome::First);
    const std::string last = "b" + std::to_string(fit + 3);
    EXPECT_EQ(big.Begin(last, Keyed(last), t0).Result, Outcome::Repeat);
}

std::shared_ptr<Job> Ended(const std::string& id, std::size_t bytes) {
    // The job's work returns an answer whose notes hold the given number of characters, and the
    // job is run before it is returned.
    auto job = std::make_shared<Job>(id, "shop1", "test", [bytes](JobProgress&) {
        return ApiResponse{200, QJsonObject{{"notes", QString(bytes, 'x')}}, {}};
    });
    job->Run();
    return job;
}

// Only jobs a client may still ask about are kept: until an hour after their
// end, and within a count and a size, the oldest ended going first.
TEST(JobStore, KeepsEndedJobsForAnHourWithinItsCaps) {
    JobStore store;
    const auto now = Job::Clock::now();
    auto running = std::make_shared<Job>("running", "shop1", "test",
                                         [](JobProgress&) { return ApiResponse{}; });
    // Both jobs are added at now. Find takes the time it asks at, so lapsing can be checked
    // without waiting.
    store.Add(running, now);
    store.Add(Ended("done", 10), now);
    EXPECT_NE(store.Find("done", now + JobStore::kKeep - std::chrono::minutes(1)), nullptr);
    EXPECT_EQ(store.Find("done", now + JobStore::kKeep + std::chrono::minutes(1)), nullptr);
    // A job that has not ended is not dropped by age, even 48 hours on.
    EXPECT_NE(store.Find("running", now + std::chrono::hours(48)), nullptr)
        << "a job that has not ended is kept";

    JobStore many;
    // kMaxJobs + 10 ended jobs with small answers: only the count cap applies, and j0, the oldest,
    // goes.
    for (std::size_t i = 0; i < JobStore::kMaxJobs + 10; ++i)
        many.Add(Ended("j" + std::to_string(i), 10), Job::Clock::now());
    EXPECT_EQ(many.Size(), JobStore::kMaxJobs);
    EXPECT_EQ(many.Find("j0", Job::Clock::now()), nullptr);

    JobStore large;
    const std::size_t bytes = 8 * 1024 * 1024;
    // Answers of 8 MiB each, enough to go past kMaxBytes by three. The total kept stays within the
    // cap; l0 goes and the last added stays.
    for (std::size_t i = 0; i < JobStore::kMaxBytes / bytes + 3; ++i)
        large.Add(Ended("l" + std::to_string(i), bytes), Job::Clock::now());
    EXPECT_LE(large.Size() * bytes, JobStore::kMaxBytes);
    EXPECT_EQ(large.Find("l0", Job::Clock::now()), nullptr);
    EXPECT_NE(large.Find("l" + std::to_string(JobStore::kMaxBytes / bytes + 2), Job::Clock::now()),
              nullptr);
}

// A job whose work says that it started and waits until the test lets it end.
std::shared_ptr<Job> Blocking(const std::string& id, std::shared_future<void> release,
                              std::vector<std::string>& order, std::mutex& orderMutex,
                              std::promise<void>* started = nullptr) {
    // Only the first job is given started, and a promise can be set once. order and orderMutex are
    // taken by reference, so they must outlive every job that runs.
    return std::make_shared<Job>(id, "shop1", "test",
                                 [id, release, &order, &orderMutex, started](JobProgress&) {
                                     if (started != nullptr)
                                         started->set_value();
                                     release.wait();
                                     // The lock is taken after the release, so order records the
                                     // jobs in the order they end. With one job at a time, that is
                                     // the order they ran in.
                                     std::lock_guard lock(orderMutex);
                                     order.push_back(id);
                                     return ApiResponse{200, {}, {}};
                                 });
}

TEST(RegisterQueue, RunsJobsInOrderAndRefusesPastSixteenWaiting) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> order;
    std::mutex orderMutex;
    RegisterQueue queue;
    std::vector<std::shared_ptr<Job>> jobs;
    std::promise<void> started;
    jobs.push_back(Blocking("running", released, order, orderMutex, &started));
    ASSERT_TRUE(queue.Submit(jobs.back()));
    // The first is taken by the thread, the others wait behind it.
    started.get_future().wait();
    for (std::size_t i = 0; i < RegisterQueue::kMaxWaiting; ++i) {
        jobs.push_back(Blocking("w" + std::to_string(i), released, order, orderMutex));
        ASSERT_TRUE(queue.Submit(jobs.back())) << i;
    }
    // The refused job is never run, so it adds nothing to order.
    EXPECT_FALSE(queue.Submit(Blocking("one too many", released, order, orderMutex)));
    EXPECT_EQ(queue.Waiting(), RegisterQueue::kMaxWaiting);
    release.set_value();
    for (const auto& job : jobs)
        EXPECT_EQ(job->Wait().Status, 200);
    ASSERT_EQ(order.size(), jobs.size());
    // The jobs end in the order they were submitted: one at a time, first in, first out.
    for (std::size_t i = 0; i < jobs.size(); ++i)
        EXPECT_EQ(order[i], jobs[i]->Id());
}

TEST(RegisterQueue, StopAbandonsTheWaitingJobs) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> order;
    std::mutex orderMutex;
    auto queue = std::make_unique<RegisterQueue>();
    std::promise<void> started;
    const auto running = Blocking("running", released, order, orderMutex, &started);
    const auto waiting = Blocking("waiting", released, order, orderMutex);
    ASSERT_TRUE(queue->Submit(running));
    started.get_future().wait();
    ASSERT_TRUE(queue->Submit(waiting));
    // Stop runs on a thread of its own. The test releases the running job while Stop is under way
    // and joins only afterwards.
    std::thread stopper([&queue] { queue->Stop(); });
    // The waiting job is never run; it ends Failed with 503.
    EXPECT_EQ(waiting->Wait().Status, 503);
    EXPECT_EQ(waiting->State(), JobState::Failed);
    // Stop marks the running job's progress as cancelled. This work never looks at the mark, so it
    // still ends with 200 once released.
    EXPECT_TRUE(running->Progress().Cancelled());
    release.set_value();
    stopper.join();
    EXPECT_EQ(running->Wait().Status, 200);
    // A stopped queue refuses every new job.
    EXPECT_FALSE(queue->Submit(Blocking("late", released, order, orderMutex)));
}

// A stop with a grace: the waiting job is abandoned at once, the running one
// ends by itself and is not cancelled.
TEST(RegisterQueue, ClosedLetsTheRunningJobEnd) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> order;
    std::mutex orderMutex;
    RegisterQueue queue;
    std::promise<void> started;
    const auto running = Blocking("running", released, order, orderMutex, &started);
    const auto waiting = Blocking("waiting", released, order, orderMutex);
    ASSERT_TRUE(queue.Submit(running));
    started.get_future().wait();
    ASSERT_TRUE(queue.Submit(waiting));
    // Close abandons the waiting job and refuses new ones, but does not cancel the job that is
    // running.
    queue.Close();
    EXPECT_EQ(waiting->Wait().Status, 503);
    EXPECT_FALSE(queue.Submit(Blocking("late", released, order, orderMutex)));
    release.set_value();
    // WaitIdle returns once the running job has ended, with ten minutes as its limit.
    queue.WaitIdle(std::chrono::steady_clock::now() + std::chrono::minutes(10));
    EXPECT_FALSE(running->Progress().Cancelled());
    EXPECT_EQ(running->Wait().Status, 200);
    // Only the running job did its work; the abandoned one never recorded itself.
    EXPECT_EQ(order, std::vector<std::string>{"running"});
}

} // namespace
} // namespace tillora
