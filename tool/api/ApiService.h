#pragma once
// The HTTP API's behaviour without HTTP: the registers it serves, the
// handlers of its routes (ApiRoutes), the bearer token (ApiAccess), the jobs
// and their queues, and the answers kept by Idempotency-Key.
// Handle() may be called from many threads at once.
#include "tool/api/ApiAccess.h"
#include "tool/api/ApiMessage.h"
#include "tool/api/ApiRoutes.h"
#include "tool/api/IdempotencyStore.h"
#include "tool/api/Job.h"
#include "tool/api/JobStore.h"
#include "tool/api/RegisterQueue.h"
#include "tool/shell/Settings.h"

#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tillora {

struct PageInfo;
struct TEcrModel;

struct ApiRegister {
    std::string Name;
    Settings Connection; // server, port, password, ECR number, model, timeout
};

struct ApiConfig {
    std::vector<ApiRegister> Registers;
    std::string Token;        // empty: no authorisation asked
    std::string BackupFolder; // backups go below it, a folder per register and time
};

// A new backup folder's path below `base`: the register's name, then the
// time and a random part, so that backups asked at once never share one.
std::string NewBackupFolder(const std::string& base, const std::string& registerName);

// The OpenAPI 3 description of the routes.
QJsonObject OpenApiDocument();

class ApiService {
public:
    explicit ApiService(ApiConfig config);
    ~ApiService();
    ApiService(const ApiService&) = delete;
    ApiService& operator=(const ApiService&) = delete;

    // `authorization` is the request's Authorization header.
    ApiResponse Handle(ApiRequest request, const std::string& authorization);
    // What can be said of a request from its head alone: the refusal of a
    // missing or wrong token, of a stopping server, of a path no route has
    // (404) or of a method the route lacks (405), and the whole answer to
    // OPTIONS (204 with Allow). None when it may go on. HEAD is taken as GET.
    std::optional<ApiResponse> Admit(const std::string& method, const std::string& path,
                                     const std::string& authorization) const;
    // Whether requests must carry a token; without one, the server answers
    // only requests that name a loopback host (NamesLoopback).
    bool AsksForToken() const { return access_.AsksForToken(); }
    // Later requests are refused and the waiting jobs abandoned at once; the
    // running jobs may end within `grace`, and are then cancelled.
    void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(0));

    // The routes' handlers (ApiRoutes() names them).
    ApiResponse ListRegisters(const ApiRequest& request);
    ApiResponse ListPages(const ApiRequest& request);
    ApiResponse ReadPage(const ApiRequest& request);
    ApiResponse WritePage(const ApiRequest& request);
    ApiResponse WriteRows(const ApiRequest& request);
    ApiResponse DeleteRow(const ApiRequest& request);
    ApiResponse ReadReport(const ApiRequest& request);
    ApiResponse BackUp(const ApiRequest& request);
    ApiResponse ShowJob(const ApiRequest& request);
    ApiResponse ShowOpenApi(const ApiRequest& request);

private:
    struct Register {
        ApiRegister Config;
        RegisterQueue Queue;
    };
    struct PageTask;

    ApiResponse Route(ApiRequest& request);
    ApiResponse Idempotent(ApiRequest& request, const ApiRoute& route);
    Register* FindRegister(const ApiRequest& request, ApiResponse& refusal);
    // The page the request names on the register it names (`found`).
    // A report is named only under reports/, the other pages only under
    // pages/: the other way is 404 with the right path.
    const PageInfo* FindPageOf(const ApiRequest& request, Register*& found, ApiResponse& refusal);
    // The page the request names, made for it; null with the refusal when
    // the register or the page is not there.
    std::shared_ptr<PageTask> OpenPage(const ApiRequest& request, ApiResponse& refusal);
    // Queues `work` on the register: the answer of its end, or at once 202
    // with the job's address when the request asks to run in the background.
    ApiResponse Enqueue(Register& reg, const ApiRequest& request, const std::string& operation,
                        Job::Work work);

    ApiConfig config_;
    BearerAccess access_;
    std::map<std::string, std::unique_ptr<Register>> registers_;
    IdempotencyStore idempotency_;
    JobStore jobs_;
    std::atomic<bool> stopped_{false};
};

} // namespace tillora
