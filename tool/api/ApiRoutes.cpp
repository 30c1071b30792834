/*
 * Matches request paths against one constant table of routes, each pairing a method and a path
 * template with an ApiService handler and the extra refusals that handler may give. FindRoute and
 * AllowedMethods both walk this same table through Matches, which splits template and path alike
 * with PathSegments. Because they share the table, a path's 404, its 405 and its Allow header
 * always agree with the routes that can reach it. Nothing here keeps state between calls; every
 * function reads only the constant table and its arguments.
 */
#include "tool/api/ApiRoutes.h"

#include "tool/api/ApiService.h"
#include "tool/pages/PageInfo.h"

#include <fmt/format.h>

#include <algorithm>

namespace tillora {

namespace {

// Whether `path` fits the route's template; its "{...}" segments go into `params`.
bool Matches(const char* pattern, const std::string& path,
             std::map<std::string, std::string>& params) {
    // Both sides are split the same way, so empty segments vanish from each: "/v1//registers/"
    // fits "/v1/registers". A template segment such as "{name}" fits exactly one path segment,
    // never none and never two.
    const std::vector<std::string> want = PathSegments(pattern);
    const std::vector<std::string> have = PathSegments(path);
    if (want.size() != have.size())
        return false;
    // Names are gathered apart and moved into `params` only when every segment fits, so a failed
    // match leaves the caller's map as it was.
    std::map<std::string, std::string> found;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // PathSegments never yields an empty segment, so front() always has a character. The
        // braces are cut off by dropping the first and last character, so "{page}" gives "page".
        if (want[i].front() == '{')
            found[want[i].substr(1, want[i].size() - 2)] = have[i];
        else if (want[i] != have[i])
            return false;
    }
    params = std::move(found);
    return true;
}

// Shared by PUT and PATCH, whose bodies both go through the same {"rows": [...]} parsing in
// ApiService.
constexpr ApiRefusal kBadBody{400, "The body is not JSON, or not {\"rows\": [...]}"};

constexpr ApiRefusal kReadRefusals[] = {
    {405, "The page is not read as rows (the logo)"},
};
constexpr ApiRefusal kWriteRefusals[] = {
    kBadBody,
    {405, "The page does not write rows (the logo)"},
    {422, "Rows refused by the page's checks, or no rows; nothing sent"},
};
// PATCH refuses more than PUT at 422: a row without its key, and any field given as null or "",
// are refused as well as rows the checks refuse.
constexpr ApiRefusal kPatchRefusals[] = {
    kBadBody,
    {405, "The page does not write selected rows (only pages keyed by a number, such as items, "
          "do)"},
    {422, "Rows refused by the page's checks, a row without its key, or a field given as null "
          "or \"\" (leave it out to keep it); nothing sent"},
};
constexpr ApiRefusal kDeleteRefusals[] = {
    {400, "The key is not a whole number"},
    {405, "The page does not delete single rows (only pages keyed by a number, such as items, "
          "do)"},
};
constexpr ApiRefusal kBackupRefusals[] = {
    {405, "The server keeps no backups (started without --backup-dir)"},
};

// No two routes of one method fit the same path. The GET routes with two segments differ in their
// second, those with five differ in their fourth, and the rest differ in segment count. So
// FindRoute's first match is the only one, and the order sets only the order of the Allow header
// and of ApiRoutes().
constexpr ApiRoute kRoutes[] = {
    {"GET", "/v1/registers", "listRegisters", "The registers this server serves",
     &ApiService::ListRegisters, "Registers"},
    {"GET", "/v1/registers/{name}/pages", "listPages",
     "The pages and reports of a register's model, each with its path", &ApiService::ListPages,
     "Pages"},
    {"GET", "/v1/registers/{name}/pages/{page}", "readPage",
     "Read a page from the register (a report is read under reports/, not here)",
     &ApiService::ReadPage, "Page", false, true, kReadRefusals},
    {"PUT", "/v1/registers/{name}/pages/{page}", "writePage",
     "Make the page exactly the body: every row is checked (422 with the errors, nothing sent), "
     "the page written with them and, on pages that delete rows (items), the register's rows "
     "the body lacks deleted; on the other pages every row is a fixed place and those the body "
     "lacks keep their values",
     &ApiService::WritePage, "Written", true, true, kWriteRefusals},
    {"PATCH", "/v1/registers/{name}/pages/{page}", "writeRows",
     "Change only the fields given of the rows given: the register's rows of their keys are "
     "read, changed, checked (422, nothing written) and written (pages that read and write "
     "selected rows: items)",
     &ApiService::WriteRows, "Written", true, true, kPatchRefusals},
    {"DELETE", "/v1/registers/{name}/pages/{page}/{key}", "deleteRow",
     "Delete the row of a key (pages that delete selected rows: items)", &ApiService::DeleteRow,
     "Deleted", false, true, kDeleteRefusals},
    {"GET", "/v1/registers/{name}/reports/{page}", "readReport",
     "Read a report from the register (reports are read here only; their amounts with two "
     "decimals, quantities with three)",
     &ApiService::ReadReport, "Page", false, true, kReadRefusals},
    {"POST", "/v1/registers/{name}/backup", "backUp",
     "Read every programmable page into a new backup folder on the server", &ApiService::BackUp,
     "Backup", false, true, kBackupRefusals},
    {"GET", "/v1/jobs/{id}", "showJob",
     "A job's state, rows done and total, and its result once ended", &ApiService::ShowJob, "Job"},
    {"GET", "/v1/openapi.json", "showOpenApi", "This description", &ApiService::ShowOpenApi,
     "OpenApi"},
};

} // namespace

std::vector<std::string> PathSegments(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `<=` lets the segment after the last slash be taken: there find gives npos, which is clipped
    // to the size. A leading, trailing or doubled slash gives an empty span, which is skipped.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::span<const ApiRoute> ApiRoutes() {
    return kRoutes;
}

const ApiRoute* FindRoute(const std::string& method, const std::string& path,
                          std::map<std::string, std::string>& params, ApiResponse& refusal) {
    // HEAD is answered as GET is, without the body.
    const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
    // Worked out before the search, but used only when no route takes the method. For
    // "/v1/registers/shop1/pages/items" it is "GET, HEAD, PUT, PATCH, OPTIONS", so a DELETE there
    // gets 405, because the DELETE route has one more segment. A path that no template fits gives
    // "" and 404.
    const std::string allowed = AllowedMethods(path);
    for (const ApiRoute& route : kRoutes) {
        std::map<std::string, std::string> found;
        // The method is compared first, so Matches runs only on routes of the wanted method.
        if (wanted != route.Method || !Matches(route.Path, path, found))
            continue;
        params = std::move(found);
        return &route;
    }
    if (allowed.empty()) {
        refusal = ErrorResponse(404, "not_found", "No such resource: " + path);
        return nullptr;
    }
    refusal = ErrorResponse(405, "method_not_allowed",
                            method + " is not allowed here; " + allowed + " is.");
    refusal.Headers.emplace_back("Allow", allowed);
    return nullptr;
}

std::string PagePath(const std::string& registerName, const PageInfo& info) {
    // For register "shop1" and a page with ShortName "items" outside the reports group, this gives
    // "/v1/registers/shop1/pages/items".
    return fmt::format("/v1/registers/{}/{}/{}", registerName,
                       info.Group == PageGroup::Reports ? "reports" : "pages", info.ShortName);
}

std::string AllowedMethods(const std::string& path) {
    std::string allowed;
    std::map<std::string, std::string> params;
    for (const ApiRoute& route : kRoutes) {
        if (!Matches(route.Path, path, params))
            continue;
        const std::string method = route.Method;
        // Each route whose template fits adds its method, and a GET adds HEAD after it. OPTIONS is
        // added once at the end, and only when some route fits, so an empty result tells FindRoute
        // and Admit that the path is unknown.
        allowed += (allowed.empty() ? "" : ", ") + method + (method == "GET" ? ", HEAD" : "");
    }
    return allowed.empty() ? allowed : allowed + ", OPTIONS";
}

} // namespace tillora
