#include "tool/api/ApiService.h"
#include "tool/api/GuardedHttpServer.h"
#include "tool/api/IdempotencyStore.h"
#include "tool/api/JobStore.h"
#include "tool/shell/FileVersion.h"

#include <fmt/format.h>

#include <QJsonArray>
#include <QString>

#include <string>

// The OpenAPI 3 description, made from the route table so that it cannot
// drift from what the server answers.

namespace tillora {

namespace {

QJsonObject Ref(const char* schema) {
    return QJsonObject{{"$ref", QString("#/components/schemas/") + schema}};
}

QJsonObject JsonContent(const QJsonObject& schema) {
    return QJsonObject{{"application/json", QJsonObject{{"schema", schema}}}};
}

QJsonObject Answer(const QString& description, const char* schema) {
    return QJsonObject{{"description", description}, {"content", JsonContent(Ref(schema))}};
}

QJsonObject TextMap() {
    return QJsonObject{{"type", "object"},
                       {"additionalProperties", QJsonObject{{"type", "string"}}},
                       {"description", "Field name to the value's text as the table file holds "
                                       "it (UTF-8; money as decimal text such as \"1.20\")"}};
}

// A row given to PUT or PATCH: a number is taken as its shortest decimal
// text and checked as that text is (a price of 19.999 is refused either way).
QJsonObject GivenRow() {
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

QJsonObject Schemas() {
    const QJsonObject string{{"type", "string"}};
    const QJsonObject integer{{"type", "integer"}};
    const QJsonObject notes{{"type", "array"}, {"items", string}};
    auto object = [](const QJsonObject& properties) {
        return QJsonObject{{"type", "object"}, {"properties", properties}};
    };
    auto list = [](const QJsonObject& items) {
        return QJsonObject{{"type", "array"}, {"items", items}};
    };
    return QJsonObject{
        {"Error", object({{"error", object({{"message", string},
                                            {"code", string},
                                            {"rows", list(Ref("RowProblem"))}})}})},
        {"RowProblem", object({{"row", integer}, {"field", string}, {"message", string}})},
        {"Registers",
         object({{"registers",
                  list(object({{"name", string},
                               {"server", string},
                               {"port", integer},
                               {"ecr", integer},
                               {"model", string},
                               {"busy", QJsonObject{{"type", "boolean"}}},
                               {"waiting", integer},
                               {"running", object({{"operation", string},
                                                   {"rows", object({{"done", integer},
                                                                    {"total", integer}})}})}}))}})},
        {"Pages", object({{"register", string},
                          {"model", string},
                          {"pages", list(object({{"page", string},
                                                 {"title", string},
                                                 {"table", integer},
                                                 {"group", string}}))}})},
        {"Page", object({{"page", string},
                         {"title", string},
                         {"columns", list(object({{"field", string}, {"title", string}}))},
                         {"rows", list(TextMap())},
                         {"notes", notes}})},
        {"Rows", QJsonObject{{"type", "object"},
                             {"required", QJsonArray{"rows"}},
                             {"properties", QJsonObject{{"rows", list(GivenRow())}}}}},
        {"Written",
         object({{"page", string},
                 {"written", integer},
                 {"deleted", QJsonObject{{"type", "integer"},
                                         {"description", "PUT on a page that deletes rows: the "
                                                         "register's rows the body lacked"}}},
                 {"notes", notes}})},
        {"Deleted", object({{"page", string}, {"deleted", string}, {"notes", notes}})},
        {"Backup", object({{"folder", string},
                           {"created", string},
                           {"model", string},
                           {"pages", list(object({{"page", string},
                                                  {"file", string},
                                                  {"rows", integer},
                                                  {"checksum", string}}))}})},
        {"Job", object({{"id", string},
                        {"register", string},
                        {"operation", string},
                        {"state",
                         QJsonObject{{"type", "string"},
                                     {"enum", QJsonArray{"queued", "running", "done", "failed"}}}},
                        {"rows", object({{"done", integer}, {"total", integer}})},
                        {"created", string},
                        {"result", object({{"status", integer}, {"body", object({})}})}})},
        {"OpenApi", QJsonObject{{"type", "object"}}},
    };
}

QJsonArray Parameters(const ApiRoute& route) {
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
    const bool changes = std::string(route.Method) != "GET";
    if (route.Queued)
        parameters.append(
            QJsonObject{{"name", "Prefer"},
                        {"in", "header"},
                        {"description", "respond-async: answer 202 at once with the job's address"},
                        {"schema", QJsonObject{{"type", "string"}}}});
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

QJsonObject Operation(const ApiRoute& route) {
    const bool created = std::string(route.Answer) == "Backup";
    const std::string method = route.Method;
    QJsonObject responses{
        {created ? "201" : "200", Answer("Success", route.Answer)},
        {"401", Answer("No valid bearer token (refused before any body is read)", "Error")},
        {"503", Answer("The server is stopping; or more connections from this address than it "
                       "takes at once",
                       "Error")},
    };
    if (std::string(route.Path).find('{') != std::string::npos)
        responses.insert("404", Answer(method == "DELETE" ? "No such register or page, or the "
                                                            "register holds no row of that key "
                                                            "(nothing was deleted)"
                                                          : "No such register, page or job",
                                       "Error"));
    if (method != "GET")
        responses.insert("413", Answer("A body of more than 64 MB", "Error"));
    if (route.Queued) {
        responses.insert("202", Answer(fmt::format("Running in the background (Prefer: "
                                                   "respond-async): the job is kept until {} "
                                                   "minutes after its end",
                                                   JobStore::kKeep.count())
                                           .c_str(),
                                       "Job"));
        responses.insert("502", Answer("The register or its server failed, or a stop cut the "
                                       "operation (a cut write says which rows were confirmed, "
                                       "which was in flight and which were never sent)",
                                       "Error"));
        responses.insert("503", Answer("16 operations wait for the register already, or the "
                                       "server is stopping",
                                       "Error"));
    }
    QJsonObject operation{
        {"summary", route.Summary}, {"parameters", Parameters(route)}, {"responses", responses}};
    if (route.TakesRows) {
        operation.insert("requestBody",
                         QJsonObject{{"required", true}, {"content", JsonContent(Ref("Rows"))}});
        responses.insert("422",
                         Answer(method == "PATCH"
                                    ? "Rows refused by the page's checks, or a field given as "
                                      "null or \"\" (leave it out to keep it); nothing sent"
                                    : "Rows refused by the page's checks; nothing sent",
                                "Error"));
        operation.insert("responses", responses);
    }
    return operation;
}

} // namespace

QJsonObject OpenApiDocument() {
    QJsonObject paths;
    for (const ApiRoute& route : ApiRoutes()) {
        const QString path = route.Path;
        QJsonObject item = paths.value(path).toObject();
        item.insert(QString(route.Method).toLower(), Operation(route));
        paths.insert(path, item);
    }
    return QJsonObject{
        {"openapi", "3.0.3"},
        {"info",
         QJsonObject{
             {"title", "Tillora registers API"},
             {"version", QString::fromStdString(GetFileVersionText())},
             {"description",
              fmt::format("Every request's head must come whole within {} s of the connection's "
                          "start (408 after); one address may hold {} connections at once (503 "
                          "after). A job asked in the background is kept from its start until {} "
                          "minutes after its end; the server keeps at most {} ended jobs and {} "
                          "MB of their results, the oldest going first.",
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
