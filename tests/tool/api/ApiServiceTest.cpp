// The API's behaviour without a network or a register: routes, the token,
// the description, answers kept by key, and the register's line of jobs.
#include "tool/api/ApiService.h"
#include "tool/api/IdempotencyStore.h"
#include "tool/api/RegisterQueue.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <string>
#include <vector>

namespace tillora {
namespace {

ApiRequest Request(std::string method, std::string path, std::string body = {}) {
    ApiRequest request;
    request.Method = std::move(method);
    request.Path = std::move(path);
    request.Body = std::move(body);
    return request;
}

std::string Code(const ApiResponse& response) {
    return response.Body.value("error").toObject().value("code").toString().toStdString();
}

// A register nobody listens for: nothing in these tests may reach it.
ApiConfig Config(const std::string& token = {}) {
    Settings nowhere;
    nowhere.ServerIP = "127.0.0.1";
    nowhere.ServerPort = 1;
    nowhere.LinkTimeout = 1;
    return ApiConfig{{{"shop1", nowhere}}, token, {}};
}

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
        {"Bearer s3cret", 200},
    };
    for (const Case& c : cases) {
        const ApiResponse response =
            service.Handle(Request("GET", "/v1/registers"), c.Authorization);
        EXPECT_EQ(response.Status, c.Status) << c.Authorization;
        if (c.Status == 401) {
            EXPECT_EQ(Code(response), "unauthorized");
        }
    }
}

TEST(ApiService, RoutesByPathAndMethod) {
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
        {"GET", "/v1/registers/shop1/reports/items", 404, "not_found"},
        {"POST", "/v1/registers", 405, "method_not_allowed"},
        {"DELETE", "/v1/registers/shop1/pages/items", 405, "method_not_allowed"},
        {"GET", "/v1/jobs/unknown", 404, "not_found"},
        {"PUT", "/v1/registers/shop1/pages/items", 400, "bad_request"},
        {"DELETE", "/v1/registers/shop1/pages/items/x12", 400, "bad_request"},
        {"DELETE", "/v1/registers/shop1/pages/departments/3", 405, "not_supported"},
    };
    for (const Case& c : cases) {
        const ApiResponse response = service.Handle(Request(c.Method, c.Path), "");
        EXPECT_EQ(response.Status, c.Status) << c.Method << ' ' << c.Path;
        EXPECT_EQ(Code(response), c.Code) << c.Method << ' ' << c.Path;
    }
    const ApiResponse pages = service.Handle(Request("GET", "/v1/registers/shop1/pages"), "");
    std::set<std::string> names;
    for (const QJsonValue& page : pages.Body.value("pages").toArray())
        names.insert(page.toObject().value("page").toString().toStdString());
    EXPECT_TRUE(names.contains("items") && names.contains("departments")) << pages.BodyText();
    const ApiResponse wrong = service.Handle(Request("POST", "/v1/registers"), "");
    ASSERT_EQ(wrong.Headers.size(), 1U);
    EXPECT_EQ(wrong.Headers[0], (std::pair<std::string, std::string>{"Allow", "GET"}));
}

// Every row is checked before anything is queued: refused rows name their
// index and field, and the register (which nobody serves) is never asked.
TEST(ApiService, RefusesRowsBeforeTheRegisterIsAsked) {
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
    EXPECT_EQ(rows[2].toObject().value("field").toString(), "Row") << refused.BodyText();
    const ApiResponse empty = service.Handle(
        Request("PUT", "/v1/registers/shop1/pages/departments", R"({"rows": []})"), "");
    EXPECT_EQ(empty.Status, 422);
    const ApiResponse notJson =
        service.Handle(Request("PATCH", "/v1/registers/shop1/pages/items", "{rows"), "");
    EXPECT_EQ(notJson.Status, 400);
}

TEST(ApiService, DescribesEveryRouteInOpenApi) {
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
        if (route.TakesRows) {
            EXPECT_TRUE(operation.contains("requestBody")) << route.Path;
        }
    }
}

ApiRequest Keyed(const std::string& body) {
    ApiRequest request = Request("PUT", "/v1/registers/shop1/pages/items", body);
    request.IdempotencyKey = "k1";
    return request;
}

TEST(IdempotencyStore, AnswersARepeatWithTheFirstAnswerForADay) {
    IdempotencyStore store;
    const auto t0 = IdempotencyStore::Clock::time_point{} + std::chrono::hours(100);
    using Outcome = IdempotencyStore::Outcome;
    EXPECT_EQ(store.Begin("k1", Keyed("a"), t0).Result, Outcome::First);
    EXPECT_EQ(store.Begin("k1", Keyed("a"), t0).Result, Outcome::Running);
    EXPECT_EQ(store.Begin("k1", Keyed("b"), t0).Result, Outcome::Mismatch);
    store.Finish("k1", ApiResponse{200, QJsonObject{{"written", 3}}, {}}, t0);
    const auto repeat = store.Begin("k1", Keyed("a"), t0 + std::chrono::hours(23));
    EXPECT_EQ(repeat.Result, Outcome::Repeat);
    EXPECT_EQ(repeat.Answer.Body.value("written").toInt(), 3);
    EXPECT_EQ(store.Begin("k1", Keyed("b"), t0 + std::chrono::hours(23)).Result, Outcome::Mismatch);
    EXPECT_EQ(store.Begin("k1", Keyed("a"), t0 + std::chrono::hours(25)).Result, Outcome::First);
    store.Forget("k1");
    EXPECT_EQ(store.Begin("k1", Keyed("b"), t0 + std::chrono::hours(25)).Result, Outcome::First);
}

// A job whose work says that it started and waits until the test lets it end.
std::shared_ptr<Job> Blocking(const std::string& id, std::shared_future<void> release,
                              std::vector<std::string>& order, std::mutex& orderMutex,
                              std::promise<void>* started = nullptr) {
    return std::make_shared<Job>(id, "shop1", "test",
                                 [id, release, &order, &orderMutex, started](JobProgress&) {
                                     if (started != nullptr)
                                         started->set_value();
                                     release.wait();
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
    EXPECT_FALSE(queue.Submit(Blocking("one too many", released, order, orderMutex)));
    EXPECT_EQ(queue.Waiting(), RegisterQueue::kMaxWaiting);
    release.set_value();
    for (const auto& job : jobs)
        EXPECT_EQ(job->Wait().Status, 200);
    ASSERT_EQ(order.size(), jobs.size());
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
    std::thread stopper([&queue] { queue->Stop(); });
    EXPECT_EQ(waiting->Wait().Status, 503);
    EXPECT_EQ(waiting->State(), JobState::Failed);
    EXPECT_TRUE(running->Progress().Cancelled());
    release.set_value();
    stopper.join();
    EXPECT_EQ(running->Wait().Status, 200);
    EXPECT_FALSE(queue->Submit(Blocking("late", released, order, orderMutex)));
}

} // namespace
} // namespace tillora
