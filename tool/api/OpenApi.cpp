/*
 * Builds the OpenAPI 3.0.3 document from ApiRoutes. Each route becomes an operation under its
 * path, with path parameters read from the braces in the path, a Prefer header where the route is
 * queued and an Idempotency-Key header where the method is not GET. Its responses join the answers
 * any request may get with those of changing, queued and path-bearing routes and the route's own
 * refusals. The limits quoted in descriptions come from the constants of HttpLimits,
 * IdempotencyStore, JobStore, RegisterQueue and ApiServer, so the text follows them. Schemas holds
 * the named schemas that operations reach through $ref.
 */
#include "tool/api/ApiServer.h"
#include "tool/api/ApiService.h"
#include "tool/api/GuardedHttpServer.h"
#include "tool/api/IdempotencyStore.h"
#include "tool/api/JobStore.h"
#include "tool/api/RegisterQueue.h"
#include "tool/shell/FileVersion.h"

#include <fmt/format.h>

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <map>
#include <string>

// The OpenAPI 3 description, made from the route table so that it cannot
// drift from what the server answers.

namespace tillora {

namespace {

// Every reference points under components/schemas, so the name given must be a key of Schemas(),
// such as "Error", "Job" or "Rows".
QJsonObject Ref(const char* schema) {
    return QJsonObject{{"$ref", QString("#/components/schemas/") + schema}};
}

QJsonObject JsonContent(const QJsonObject& schema) {
    return QJsonObject{{"application/json", QJsonObject{{"schema", schema}}}};
}

// One response status: its description and a JSON body of the named schema.
QJsonObject Answer(const QString& description, const char* schema) {
    return QJsonObject{{"description", description}, {"content", JsonContent(Ref(schema))}};
}

// A row as it is read back: every value is text.
QJsonObject TextMap() {
    return QJsonObject{{"type", "object"},
                       {"additionalProperties", QJsonObject{{"type", "string"}}},
                       {"description", "Field name to the value's text as the table file holds "
                                       "it (UTF-8; money as decimal text such as \"1.20\")"}};
}

// A row given to PUT or PATCH: a number is taken as its shortest decimal
// text and checked as that text is (a price of 19.999 is refused either way).
QJsonObject GivenRow() {
    // A given value may be text, a number or a boolean; "nullable" is OpenAPI 3.0's way to let
    // null through beside them.
    const QJsonArray kinds{QJsonObject{{"type", "string"}}, QJsonObject{{"type", "number"}},
                           QJsonObject{{"type", "boolean"}}};
    return QJsonObject{
        {"type", "object"},
        {"additionalProperties", QJsonObject{{"oneOf", kinds}, {"nullable", true}}},
        {"description",
         "Field name to its value: the table file's text (\"1.20\"), or a JSON number, which is "
         "taken as its shortest decimal text (1.2) and checked as that text is: a price with "
         "more decimals than the register holds is refused, never rounded. null or \"\" is no "
         "value given, as an empty cell of a table file; PATCH refuses it (leave the field out "
         "to keep the register's value)."}};
}

// An object of `properties`, those named in `required` always given.
QJsonObject Object(const QJsonObject& properties, const QStringList& required = {}) {
    // The "required" key is written only when some field is required, never as an empty list.
    QJsonObject object{{"type", "object"}, {"properties", properties}};
    if (!required.isEmpty())
        object.insert("required", QJsonArray::fromStringList(required));
    return object;
}

QJsonObject List(const QJsonObject& items) {
    return QJsonObject{{"type", "array"}, {"items", items}};
}

QJsonObject Schemas() {
    // Small schemas shared by several of those below.
    const QJsonObject string{{"type", "string"}};
    const QJsonObject integer{{"type", "integer"}};
    const QJsonObject notes{{"type", "array"}, {"items", string}};
    // Rows done of a total not known before the register says it.
    const QJsonObject progress =
        Object({{"done", integer},
                {"total", QJsonObject{{"type", "integer"},
                                      {"nullable", true},
                                      {"description", "null until the register's rows are "
                                                      "counted (a read of unknown length)"}}}},
               {"done", "total"});
    // The keys here are the names that Ref and a route's Answer use; a name missing here leaves a
    // reference that resolves to nothing.
    return QJsonObject{
        {"Error",
         Object({{"error",
                  Object({{"message", string},
                          {"code", QJsonObject{{"type", "string"},
                                               {"description",
                                                "unauthorized, not_found, method_not_allowed, "
                                                "bad_request, invalid_rows, no_rows, invalid_key, "
                                                "not_supported, conflict, "
                                                "idempotency_key_reused, busy, stopping, "
                                                "register, internal, ..."}}},
                          {"rows", List(Ref("RowProblem"))}},
                         {"message", "code"})}},
                {"error"})},
        {"RowProblem",
         Object({{"row", integer}, {"field", string}, {"message", string}}, {"row", "message"})},
        {"Registers",
         Object({{"registers",
                  List(Object({{"name", string},
                               {"server", string},
                               {"port", integer},
                               {"ecr", integer},
                               {"model", string},
                               {"busy", QJsonObject{{"type", "boolean"}}},
                               {"waiting", integer},
                               {"running", Object({{"operation", string}, {"rows", progress}},
                                                  {"operation", "rows"})}},
                              {"name", "server", "port", "ecr", "model", "busy", "waiting"}))}},
                {"registers"})},
        {"Pages",
         Object({{"register", string},
                 {"model", string},
                 {"pages",
                  List(Object({{"page", string},
                               {"title", string},
                               {"table", integer},
                               {"group", QJsonObject{{"type", "string"},
                                                     {"enum", QJsonArray{"programming", "settings",
                                                                         "reports"}}}},
                               {"path", string}},
                              {"page", "title", "table", "group", "path"}))}},
                {"register", "model", "pages"})},
        {"Page", Object({{"page", string},
                         {"title", string},
                         {"columns",
                          List(Object({{"field", string}, {"title", string}}, {"field", "title"}))},
                         {"rows", List(TextMap())},
                         {"notes", notes}},
                        {"page", "title", "columns", "rows"})},
        {"Rows", Object({{"rows", List(GivenRow())}}, {"rows"})},
        {"Written",
         Object({{"page", string},
                 {"written", integer},
                 {"deleted", QJsonObject{{"type", "integer"},
                                         {"description", "PUT on a page that deletes rows: the "
                                                         "register's rows the body lacked"}}},
                 {"notes", notes}},
                {"page", "written"})},
        {"Deleted",
         Object({{"page", string}, {"deleted", string}, {"notes", notes}}, {"page", "deleted"})},
        {"Backup",
         Object({{"folder", string},
                 {"created", string},
                 {"model", string},
                 {"pages",
                  List(Object(
                      {{"page", string},
                       {"file", string},
                       {"rows", integer},
                       {"checksum", string},
                       {"badTexts", QJsonObject{{"type", "array"},
                                                {"items", string},
                                                {"description",
                                                 "Rows kept as the register holds them whose text "
                                                 "cannot be sent back (a control character, say): "
                                                 "a restore leaves them out, named"}}}},
                      {"page", "file", "rows", "checksum", "badTexts"}))},
                 {"notes", notes}},
                {"folder", "created", "model", "pages", "notes"})},
        {"Job",
         Object(
             {{"id", string},
              {"register", string},
              {"operation", string},
              {"state", QJsonObject{{"type", "string"},
                                    {"enum", QJsonArray{"queued", "running", "done", "failed"}}}},
              {"rows", progress},
              {"created", string},
              {"result", Object({{"status", integer}, {"body", Object({})}}, {"status", "body"})}},
             {"id", "register", "operation", "state", "rows", "created"})},
        {"OpenApi", Object({{"openapi", string}, {"info", Object({})}, {"paths", Object({})}},
                           {"openapi", "info", "paths"})},
    };
}

QJsonArray Parameters(const ApiRoute& route) {
    // For a path such as "/v1/registers/{name}/pages/{page}", each '{' is found from the one
    // before it and its name runs up to the next '}', giving the required path parameters name,
    // then page, in path order.
    QJsonArray parameters;
    const std::string path = route.Path;
    for (std::size_t open = path.find('{'); open != std::string::npos;
         open = path.find('{', open + 1)) {
        const std::size_t close = path.find('}', open);
        parameters.append(
            QJsonObject{{"name", QString::fromStdString(path.substr(open + 1, close - open - 1))},
                        {"in", "path"},
                        {"required", true},
                        {"schema", QJsonObject{{"type", "string"}}}});
    }
    // Every method but GET counts as a change and gets the Idempotency-Key header.
    const bool changes = std::string(route.Method) != "GET";
    // Only routes run as jobs take Prefer, since only they can answer 202 at once.
    if (route.Queued)
        parameters.append(
            QJsonObject{{"name", "Prefer"},
                        {"in", "header"},
                        {"description", "respond-async: answer 202 at once with the job's address"},
                        {"schema", QJsonObject{{"type", "string"}}}});
    // The figures come from IdempotencyStore: 24 hours, 200 characters, 10000 keys, and 16 * 1024
    // * 1024 bytes shifted right by 20, giving 16 MB.
    if (changes)
        parameters.append(QJsonObject{
            {"name", "Idempotency-Key"},
            {"in", "header"},
            {"description",
             fmt::format("A repeat within {} hours gets the first answer and changes nothing "
                         "(at most {} characters). The server keeps the latest {} keys and {} MB "
                         "of their answers: past those, the oldest are forgotten sooner.",
                         IdempotencyStore::kKeep.count(), IdempotencyStore::kMaxKeyLength,
                         IdempotencyStore::kMaxKeys, IdempotencyStore::kMaxBytes >> 20)
                 .c_str()},
            {"schema", QJsonObject{{"type", "string"}}}});
    return parameters;
}

// The answers of an operation: status to why (several reasons joined) and
// the schema of the body.
class Responses {
public:
    // A second Add for the same status appends its reason after "; " and takes the new schema, so
    // the last schema given wins.
    void Add(int status, const std::string& why, const char* schema = "Error") {
        Entry& entry = entries_[status];
        entry.Why += (entry.Why.empty() ? "" : "; ") + why;
        entry.Schema = schema;
    }
    // std::map keeps the statuses in ascending order, so the responses are listed 200, 201, 202,
    // 400 and so on.
    QJsonObject Json() const {
        QJsonObject responses;
        for (const auto& [status, entry] : entries_)
            responses.insert(QString::number(status),
                             Answer(QString::fromStdString(entry.Why), entry.Schema));
        return responses;
    }

private:
    struct Entry {
        std::string Why;
        const char* Schema = "Error";
    };
    std::map<int, Entry> entries_;
};

// Builds one operation's entry; the order of the Add calls sets the order in which the reasons of
// a shared status are joined.
QJsonObject Operation(const ApiRoute& route) {
    const std::string method = route.Method;
    const bool get = method == "GET";
    // A default HttpLimits gives the quoted figures: 10000 ms / 1000 = 10 s, 64 * 1024 >> 10 = 64
    // KB, and 16 connections.
    const HttpLimits limits;
    Responses responses;
    // Only a route whose answer schema is "Backup" succeeds with 201; every other route succeeds
    // with 200.
    responses.Add(std::string(route.Answer) == "Backup" ? 201 : 200, "Success", route.Answer);
    // What any request may be answered.
    responses.Add(400, get ? "A GET with a body" : "A request the server cannot take");
    responses.Add(401, "No valid bearer token (refused before any body is read)");
    responses.Add(403, "A server that asks no token, and a request that names another host than "
                       "localhost, 127.0.0.1 or [::1]");
    responses.Add(408, fmt::format("The request's head did not come whole within {} s",
                                   limits.HeadDeadline.count() / 1000));
    responses.Add(431, fmt::format("A request head of more than {} KB", limits.MaxHead >> 10));
    responses.Add(500, "A fault of the server itself");
    responses.Add(503, fmt::format("The server is stopping, or this address holds {} connections "
                                   "already",
                                   limits.ConnectionsPerAddress));
    // Only routes with a path parameter can miss what they name, so only they list 404; DELETE
    // gives its own reason, and the other methods give the wrong-folder case for reports and
    // pages.
    if (std::string(route.Path).find('{') != std::string::npos)
        responses.Add(404, method == "DELETE"
                               ? "No such register or page, or the register holds no row of "
                                 "that key (nothing was deleted)"
                               : "No such register, page or job, or a report asked under pages/ "
                                 "(or a page under reports/): the message gives its path");
    // Reasons that can only come with a body or a key: the key's length, a key still running, an
    // oversized body and a key reused with another request.
    if (!get) {
        responses.Add(400, fmt::format("An Idempotency-Key of more than {} characters",
                                       IdempotencyStore::kMaxKeyLength));
        responses.Add(409, "The first request with this Idempotency-Key is still running");
        // ApiServer::kMaxBody is in bytes; shifting right by 20 states it in MB.
        responses.Add(413, fmt::format("A body of more than {} MB", ApiServer::kMaxBody >> 20));
        responses.Add(422, "This Idempotency-Key came with another request");
    }
    if (route.Queued) {
        // The 202 answer carries the Job schema instead of Error, the same object the job's
        // address later describes.
        responses.Add(202,
                      fmt::format("Running in the background (Prefer: respond-async): the job is "
                                  "kept until {} minutes after its end",
                                  JobStore::kKeep.count()),
                      "Job");
        responses.Add(502, "The register or its server failed, or a stop cut the operation (a "
                           "cut write says which rows were confirmed, which was in flight and "
                           "which were never sent)");
        // This joins the common 503 reason, so a queued route reads "The server is stopping, or
        // this address holds 16 connections already; N operations wait for the register already".
        responses.Add(503, fmt::format("{} operations wait for the register already",
                                       RegisterQueue::kMaxWaiting));
    }
    // The route's own refusals come last; for a status already listed they are appended after the
    // reasons above.
    for (const ApiRefusal& refusal : route.Refusals)
        responses.Add(refusal.Status, refusal.Why);

    QJsonObject operation{{"operationId", route.Id},
                          {"summary", route.Summary},
                          {"parameters", Parameters(route)},
                          {"responses", responses.Json()}};
    // Only routes that take rows get a request body, which is always required and of the Rows
    // schema.
    if (route.TakesRows)
        operation.insert("requestBody",
                         QJsonObject{{"required", true}, {"content", JsonContent(Ref("Rows"))}});
    return operation;
}

} // namespace

// Routes that share a path with other methods are merged: the path's item is read back (an empty
// object the first time), given the lowercased method as a key, and stored again, so GET, PUT and
// DELETE of one path sit in one item. A second route with the same path and method would replace
// the first.
QJsonObject OpenApiDocument() {
    QJsonObject paths;
    for (const ApiRoute& route : ApiRoutes()) {
        const QString path = route.Path;
        QJsonObject item = paths.value(path).toObject();
        item.insert(QString(route.Method).toLower(), Operation(route));
        paths.insert(path, item);
    }
    // In the fmt text the doubled braces come out single, as "{name}"; the figures are 10 s and 16
    // connections from HttpLimits, and 60 minutes, 1000 jobs and 64 MB from JobStore. The
    // top-level security entry asks a bearer token of every operation.
    return QJsonObject{
        {"openapi", "3.0.3"},
        {"servers",
         QJsonArray{QJsonObject{
             {"url", "http://{address}"},
             {"description", "tillora-cli serve, at the address of its --listen"},
             {"variables", QJsonObject{{"address", QJsonObject{{"default", "127.0.0.1:8080"}}}}}}}},
        {"info",
         QJsonObject{
             {"title", "Tillora registers API"},
             {"version", QString::fromStdString(GetFileVersionText())},
             // The project declares no open licence: the software is the vendor's.
             {"license", QJsonObject{{"name", "Proprietary (Tillora)"}}},
             {"description",
              fmt::format("Every request's head must come whole within {} s of the connection's "
                          "start (408 after); one address may hold {} connections at once (503 "
                          "after). A job asked in the background is kept from its start until {} "
                          "minutes after its end; the server keeps at most {} ended jobs and {} "
                          "MB of their results, the oldest going first. HEAD is answered "
                          "wherever GET is, without the body; OPTIONS answers 204 with Allow. "
                          "Reports are read under /v1/registers/{{name}}/reports/, every other "
                          "page under /v1/registers/{{name}}/pages/; the other way answers 404 "
                          "with the right path. A report's amounts are decimal text with two "
                          "decimals (\"14.40\"), its quantities with three (\"2.000\").",
                          HttpLimits{}.HeadDeadline.count() / 1000,
                          HttpLimits{}.ConnectionsPerAddress, JobStore::kKeep.count(),
                          JobStore::kMaxJobs, JobStore::kMaxBytes >> 20)
                  .c_str()}}},
        {"components",
         QJsonObject{{"securitySchemes",
                      QJsonObject{{"bearer", QJsonObject{{"type", "http"}, {"scheme", "bearer"}}}}},
                     {"schemas", Schemas()}}},
        {"security", QJsonArray{QJsonObject{{"bearer", QJsonArray{}}}}},
        {"paths", paths},
    };
}

} // namespace tillora
