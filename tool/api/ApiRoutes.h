#pragma once
// The API's routes: one table of method, path template, handler and what the
// handler may answer (which also makes the OpenAPI description), and finding
// a request's route from its head alone.
#include "tool/api/ApiMessage.h"

#include <map>
#include <span>
#include <string>
#include <vector>

namespace tillora {

class ApiService;
struct PageInfo;

// A refusal a route's handler may answer besides those every route may.
struct ApiRefusal {
    int Status;
    const char* Why;
};

struct ApiRoute {
    const char* Method;
    const char* Path; // "/v1/registers/{name}/pages/{page}"
    const char* Id;   // the operation's name in the description
    const char* Summary;
    ApiResponse (ApiService::*Handler)(const ApiRequest& request);
    const char* Answer;     // the schema of a success, for the description
    bool TakesRows = false; // a body {"rows": [...]}
    bool Queued = false;    // runs as a job on the register (may be asked in the background)
    std::span<const ApiRefusal> Refusals = {};
};

std::span<const ApiRoute> ApiRoutes();

// The route of `method` (HEAD as GET) and `path`, its "{...}" segments in
// `params`; null with the refusal when there is none: 404 for a path no
// route has, 405 with Allow for a method the path's routes lack.
const ApiRoute* FindRoute(const std::string& method, const std::string& path,
                          std::map<std::string, std::string>& params, ApiResponse& refusal);

// The methods the routes of `path` take, as an Allow header gives them
// (HEAD beside GET, then OPTIONS); empty when no route has the path.
std::string AllowedMethods(const std::string& path);

// The parts of a path between its slashes.
std::vector<std::string> PathSegments(const std::string& path);

// Where a page of a register is read: reports under reports/, the others under pages/.
std::string PagePath(const std::string& registerName, const PageInfo& info);

} // namespace tillora
