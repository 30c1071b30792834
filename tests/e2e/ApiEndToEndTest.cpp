// tillora-cli serve in front of kassgate --simulate, asked by curl as a shop
// program asks it: reads, checked writes, background jobs, retries with an
// Idempotency-Key, tokens, and a client queued behind a long write. Every
// answer a test sees is then checked against the server's own OpenAPI
// document by a real OpenAPI validator: its status listed, its body fitting.
#include "sim/DemoData.h"
#include "tests/e2e/CliFixture.h"

#include <gmock/gmock.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace tillora {
namespace {

using ::testing::HasSubstr;

// One HTTP answer as Parse reads it from curl's -i output. Status stays 0 when curl failed or
// timed out.
struct Http {
    int Status = 0;
    std::map<std::string, std::string> Headers; // names in lower case
    QJsonObject Json;
    std::string Body;
};

// TearDown checks that this token never appears in the server's log.
const QString kToken = "t0ken-of-the-test";

class ApiEndToEnd : public CliFixture {
protected:
    // The token file gets mode 0600 because serve refuses a token file others can read, as
    // ServeRefusesAnUnsafeStart shows. The fleet file must exist before serve starts. The OpenAPI
    // document is fetched once here for the contract check at teardown.
    void SetUp() override {
        CliFixture::SetUp();
        WriteFile("token", kToken.toStdString() + "\n");
        ::chmod(Path("token").c_str(), 0600);
        WriteFleet({{"shop1", server->Port(), 1}});
        StartServe(ServeArgs());
        document_ = Call("GET", "/v1/openapi.json").Body;
    }
    // Port 0 lets the system pick a free port; StartServe learns the port from serve's log.
    QStringList ServeArgs() const {
        return {"--fleet",        Q(Path("fleet.csv")), "serve",
                "--listen",       "127.0.0.1:0",        "--token-file",
                Q(Path("token")), "--backup-dir",       Q(Path("backups"))};
    }
    // SIGTERM, and the exit that follows.
    void StopServe() {
        // terminate sends SIGTERM. Serve is expected to exit with status 0, and its remaining log
        // is kept for the token check.
        serve_.terminate();
        ASSERT_TRUE(serve_.waitForFinished(test::kProcessWaitMs));
        EXPECT_EQ(serve_.exitCode(), 0);
        log_ += serve_.readAllStandardError().toStdString();
    }
    // A test that already called StopServe leaves nothing running here.
    void TearDown() override {
        if (serve_.state() != QProcess::NotRunning) {
            serve_.terminate();
            EXPECT_TRUE(serve_.waitForFinished(test::kProcessWaitMs));
            EXPECT_EQ(serve_.exitCode(), 0);
            log_ += serve_.readAllStandardError().toStdString();
        }
        // A line per request, and never the token.
        EXPECT_EQ(log_.find(kToken.toStdString()), std::string::npos) << log_;
        // Runs last, over every answer the test recorded, including answers from before any
        // restart of serve.
        CheckContract();
    }

    // The answers seen against the document, by the validator.
    void CheckContract() const {
        ASSERT_FALSE(document_.empty()) << "no OpenAPI document was fetched";
        // The validator reads the document and the answers, one per line, from files in the test
        // folder.
        WriteFile("openapi.json", document_);
        std::string lines;
        for (const QJsonObject& answer : answers_)
            lines += QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString() + "\n";
        WriteFile("answers.jsonl", lines);
        QProcess check;
        // Merged channels put the validator's complaints into the failure message.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(NODE_PROGRAM,
                    {CONTRACT_CHECK, Q(Path("openapi.json")), Q(Path("answers.jsonl"))});
        ASSERT_TRUE(check.waitForFinished(test::kProcessWaitMs));
        EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    }

    static QString Q(const std::string& text) { return QString::fromStdString(text); }

    // Reads serve's standard error line by line until the listening line gives the port. Every
    // line, startup included, goes into log_, so the token check covers it. A timeout fails
    // through the ASSERT and returns.
    void StartServe(const QStringList& args) {
        serve_.setProgram(QStringLiteral(TILLORA_CLI_PROGRAM));
        serve_.setArguments(QStringList{"--settings", Q(Path("settings.ini"))} + args);
        serve_.setReadChannel(QProcess::StandardError);
        serve_.start();
        ASSERT_TRUE(serve_.waitForStarted(test::kProcessWaitMs));
        static const QRegularExpression listening("serving .* on http://127\\.0\\.0\\.1:(\\d+)/");
        for (;;) {
            while (!serve_.canReadLine())
                ASSERT_TRUE(serve_.waitForReadyRead(test::kProcessWaitMs)) << log_;
            const QString line = QString::fromUtf8(serve_.readLine());
            log_ += line.toStdString();
            if (const auto match = listening.match(line); match.hasMatch()) {
                base_ = "http://127.0.0.1:" + match.captured(1);
                return;
            }
        }
    }

    Http Call(const QString& method, const QString& path, const QByteArray& body = {},
              const QStringList& headers = {}, const QString& token = kToken) const {
        const std::unique_ptr<QProcess> curl = Send(method, path, body, headers, token);
        return Answer(*curl);
    }

    // curl started with the request; Answer() waits for it.
    std::unique_ptr<QProcess> Send(const QString& method, const QString& path,
                                   const QByteArray& body = {}, const QStringList& headers = {},
                                   const QString& token = kToken,
                                   const QString& scheme = "Bearer") const {
        // curl waits for a body after a HEAD unless told it is one.
        QStringList args{"-sS", "-i", "-H", "Expect:"};
        // HEAD is the only method sent without -X, and Answer relies on this to recover the
        // method. The empty Expect: header stops curl from waiting for a 100 Continue before
        // sending a body.
        args << (method == "HEAD" ? QStringList{"--head"} : QStringList{"-X", method});
        // An empty token sends no Authorization header at all; this is the missing-token case of
        // the 401 tests.
        if (!token.isEmpty())
            args << "-H"
                 << "Authorization: " + scheme + " " + token;
        for (const QString& header : headers)
            args << "-H" << header;
        // The body is read by curl from its stdin (@-).
        if (!body.isEmpty())
            args << "-H"
                 << "Content-Type: application/json"
                 << "--data-binary"
                 << "@-";
        args << base_ + path;
        auto curl = std::make_unique<QProcess>();
        curl->start("curl", args);
        curl->write(body);
        // Handed over now: nothing else runs this process's events.
        while (curl->bytesToWrite() > 0 && curl->waitForBytesWritten(test::kProcessWaitMs)) {
        }
        // Closing the write channel marks the end of the body for curl. The process is returned
        // still running, so a caller can make other requests before Answer collects it.
        curl->closeWriteChannel();
        return curl;
    }

    // The answer curl got; kept for the check against the document.
    Http Answer(QProcess& curl) const {
        // Only answers from a curl that succeeded are recorded. The method comes from the -X
        // argument, or is HEAD when there is none, and the path comes from the URL, the last
        // argument. A body that is not a JSON object is recorded as null.
        Http http;
        if (!curl.waitForFinished(test::kProcessWaitMs) || curl.exitCode() != 0)
            return http;
        http = Parse(curl.readAllStandardOutput());
        const QStringList args = curl.arguments();
        const qsizetype method = args.indexOf("-X");
        const QJsonDocument body = QJsonDocument::fromJson(QByteArray::fromStdString(http.Body));
        answers_.push_back(
            QJsonObject{{"method", method >= 0 ? args[method + 1] : QString("HEAD")},
                        {"path", QUrl(args.back()).path()},
                        {"status", http.Status},
                        {"body", body.isObject() ? QJsonValue(body.object()) : QJsonValue()}});
        return http;
    }

    // curl -i puts the status line and headers before the first blank line. From "HTTP/1.1 200
    // OK", the second word gives 200. Header names are lowered, and values are trimmed of spaces
    // and of the '\r' left by splitting on '\n'. Json is an empty object unless the body is a JSON
    // object.
    static Http Parse(const QByteArray& out) {
        Http http;
        const qsizetype split = out.indexOf("\r\n\r\n");
        const QList<QByteArray> lines = out.left(split).split('\n');
        http.Status = lines.front().split(' ').value(1).toInt();
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            http.Headers[line.left(colon).trimmed().toLower().toStdString()] =
                line.mid(colon + 1).trimmed().toStdString();
        }
        http.Body = out.mid(split + 4).toStdString();
        http.Json = QJsonDocument::fromJson(QByteArray::fromStdString(http.Body)).object();
        return http;
    }

    // PUT and PATCH use the same body shape; only the method differs.
    Http Put(const QString& page, const QJsonArray& rows, const QStringList& headers = {},
             const QString& method = "PUT") const {
        return Answer(*SendRows(page, rows, headers, method));
    }
    std::unique_ptr<QProcess> SendRows(const QString& page, const QJsonArray& rows,
                                       const QStringList& headers = {},
                                       const QString& method = "PUT") const {
        return Send(method, "/v1/registers/shop1/pages/" + page,
                    QJsonDocument(QJsonObject{{"rows", rows}}).toJson(QJsonDocument::Compact),
                    headers);
    }

    // Waits until the register runs `operation` of `total` rows and has sent
    // `rows` of them, while `client` waits for its answer.
    void WaitUntilWriting(const QProcess& client, const QString& operation, int total,
                          int rows) const {
        // Polls GET /v1/registers until the first register's running operation has this total and
        // at least `rows` done. If the client ends first, the write was too quick to be seen, and
        // the test fails instead of spinning.
        for (;;) {
            ASSERT_NE(client.state(), QProcess::NotRunning) << "the write ended before it was seen";
            const Http http = Call("GET", "/v1/registers");
            ASSERT_EQ(http.Status, 200) << http.Body;
            const QJsonObject running =
                http.Json.value("registers").toArray()[0].toObject().value("running").toObject();
            const QJsonObject done = running.value("rows").toObject();
            if (running.value("operation") == operation && done.value("total").toInt() == total &&
                done.value("done").toInt() >= rows)
                return;
            std::this_thread::yield();
        }
    }

    QJsonArray Rows(const QString& page) const {
        const Http http = Call("GET", "/v1/registers/shop1/pages/" + page);
        EXPECT_EQ(http.Status, 200) << http.Body;
        return http.Json.value("rows").toArray();
    }

    // The row of the page whose `field` is `key`, or none.
    QJsonObject Find(const QString& page, const QString& field, const QString& key) const {
        for (const QJsonValue& row : Rows(page))
            if (row.toObject().value(field) == key)
                return row.toObject();
        return {};
    }

    // Follows a job to its end.
    QJsonObject Finished(const std::string& location) const {
        // Stops on done, on failed, or on any non-200 answer, which also fails the test.
        for (;;) {
            const Http http = Call("GET", Q(location));
            EXPECT_EQ(http.Status, 200) << http.Body;
            const QString state = http.Json.value("state").toString();
            if (http.Status != 200 || state == "done" || state == "failed")
                return http.Json;
            std::this_thread::yield();
        }
    }

    // Every field is given as text, as the page reads it back; VAT is 1.
    static QJsonObject Department(int row, const QString& name, const QString& price) {
        return QJsonObject{
            {"Row", QString::number(row)}, {"DepName", name}, {"VAT", "1"}, {"Price", price}};
    }

    // Items with codes 1 to count, names "ITEM 1" and onward, the given price and a distinct
    // barcode for each.
    static QJsonArray Items(int count, const QString& price) {
        QJsonArray rows;
        for (int i = 1; i <= count; ++i)
            rows.append(QJsonObject{{"PLU", QString::number(i)},
                                    {"Name", "ITEM " + QString::number(i)},
                                    {"VAT", "1"},
                                    {"Prc", price},
                                    {"PrcType", "0"},
                                    {"Stn", "1"},
                                    {"Grp", "1"},
                                    {"Bar", QString::fromStdString(ecrsim::Ean13(
                                                480000000000ULL + static_cast<unsigned>(i)))}});
        return rows;
    }

    QProcess serve_;
    QString base_;
    std::string log_;
    std::string document_;
    mutable std::vector<QJsonObject> answers_;
};

TEST_F(ApiEndToEnd, ReadsThePagesOfTheFleetsRegisters) {
    const Http registers = Call("GET", "/v1/registers");
    ASSERT_EQ(registers.Status, 200) << registers.Body;
    EXPECT_EQ(registers.Json.value("registers").toArray()[0].toObject().value("name"), "shop1");

    const Http page = Call("GET", "/v1/registers/shop1/pages/departments");
    ASSERT_EQ(page.Status, 200) << page.Body;
    EXPECT_EQ(page.Json.value("page"), "departments");
    EXPECT_EQ(page.Headers.at("content-type"), "application/json");
    const QJsonArray columns = page.Json.value("columns").toArray();
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_EQ(columns[0].toObject().value("field"), "Row");
    const QJsonArray rows = page.Json.value("rows").toArray();
    ASSERT_FALSE(rows.isEmpty()) << page.Body;
    // Money as decimal text, never a JSON number.
    EXPECT_TRUE(rows[0].toObject().value("Price").isString()) << page.Body;

    const Http report = Call("GET", "/v1/registers/shop1/reports/departments-report");
    EXPECT_EQ(report.Status, 200) << report.Body;
    // departments is a page, not a report, so its report path is 404; an unknown register is 404
    // too.
    EXPECT_EQ(Call("GET", "/v1/registers/shop1/reports/departments").Status, 404);
    EXPECT_EQ(Call("GET", "/v1/registers/nowhere/pages").Status, 404);
    const Http openapi = Call("GET", "/v1/openapi.json");
    EXPECT_TRUE(
        openapi.Json.value("paths").toObject().contains("/v1/registers/{name}/pages/{page}"));
}

// Each status a route answers, provoked as a client would provoke it: the
// check at the end finds each one listed in the document for its route and
// its body fitting the listed schema.
TEST_F(ApiEndToEnd, EveryStatusARouteAnswersIsInTheDocument) {
    // A register nobody serves (for 502).
    StopServe();
    // Serve is restarted with a second register, gone, which this test uses only for its 502
    // cases.
    WriteFleet({{"shop1", server->Port(), 1}, {"gone", 1, 1}});
    StartServe(ServeArgs());
    const QString shop = "/v1/registers/shop1";
    const QByteArray notJson = "{rows";
    const auto rows = [](const QJsonArray& list) {
        return QJsonDocument(QJsonObject{{"rows", list}}).toJson(QJsonDocument::Compact);
    };
    const QByteArray badPrice = rows({Department(1, "Bread", "1.2.3")});
    const QByteArray blankName = rows({QJsonObject{{"PLU", "1"}, {"Name", ""}}});
    // Said defaults to empty text, which every body contains. Token defaults to the real token,
    // and an empty Token sends no header.
    struct Case {
        QString Method;
        QString Path;
        QByteArray Body;
        QStringList Headers;
        int Status;
        const char* Said = ""; // in the body
        QString Token = kToken;
    };
    // Order matters: the first contract-1 write must succeed before the same key with another body
    // can be refused as reused.
    const Case cases[] = {
        {"GET", "/v1/registers", {}, {}, 200},
        {"HEAD", "/v1/registers", {}, {}, 200},
        {"GET", "/v1/registers", {}, {}, 401, "unauthorized", ""},
        {"GET", "/v1/registers", "{}", {}, 400, "A GET takes no body"},
        {"GET", shop + "/pages", {}, {}, 200},
        {"GET", "/v1/registers/nobody/pages", {}, {}, 404, "nobody"},
        {"GET", shop + "/pages/departments", {}, {}, 200},
        {"GET",
         shop + "/pages/departments-report",
         {},
         {},
         404,
         "/v1/registers/shop1/reports/departments-report"},
        {"GET",
         shop + "/reports/departments",
         {},
         {},
         404,
         "/v1/registers/shop1/pages/departments"},
        {"GET", shop + "/reports/departments-report", {}, {}, 200},
        {"GET", shop + "/pages/logo", {}, {}, 405, "not_supported"},
        {"GET", "/v1/registers/gone/pages/departments", {}, {}, 502, "register"},
        {"GET", shop + "/pages/departments", {}, {"Prefer: respond-async"}, 202},
        {"GET", "/v1/jobs/no-such-job", {}, {}, 404, "not_found"},
        {"PUT", shop + "/pages/departments", notJson, {}, 400, "not JSON"},
        {"PUT", shop + "/pages/departments", "{}", {}, 400, "rows"},
        {"PUT", shop + "/pages/departments", rows({}), {}, 422, "no_rows"},
        {"PUT", shop + "/pages/departments", badPrice, {}, 422, "invalid_rows"},
        {"PUT", shop + "/pages/logo", rows({QJsonObject{}}), {}, 405, "not_supported"},
        {"PUT", shop + "/pages/departments-report", badPrice, {}, 404, "reports/"},
        {"PATCH", shop + "/pages/departments", badPrice, {}, 405, "not_supported"},
        {"PATCH", shop + "/pages/items", blankName, {}, 422, "leave the field out"},
        {"DELETE", shop + "/pages/items/abc", {}, {}, 400, "not a row's key"},
        {"DELETE", shop + "/pages/items/987654", {}, {}, 404, "nothing was deleted"},
        {"DELETE", shop + "/pages/departments/1", {}, {}, 405, "not_supported"},
        {"DELETE",
         shop + "/pages/items/1",
         {},
         {"Idempotency-Key: " + QString(300, 'k')},
         400,
         "Idempotency-Key"},
        {"PUT",
         shop + "/pages/departments",
         rows({Department(5, "Tea", "1.00")}),
         {"Idempotency-Key: contract-1"},
         200},
        {"PUT",
         shop + "/pages/departments",
         rows({Department(5, "Coffee", "1.00")}),
         {"Idempotency-Key: contract-1"},
         422,
         "idempotency_key_reused"},
        {"POST", shop + "/backup", {}, {}, 201},
        {"POST", "/v1/registers/gone/backup", {}, {}, 502},
        {"GET", "/v1/openapi.json", {}, {}, 200},
    };
    // Answer records each reply, so the contract check at teardown covers every status provoked
    // here.
    for (const Case& c : cases) {
        const Http http = Answer(*Send(c.Method, c.Path, c.Body, c.Headers, c.Token));
        EXPECT_EQ(http.Status, c.Status)
            << c.Method.toStdString() << " " << c.Path.toStdString() << ": " << http.Body;
        EXPECT_THAT(http.Body, HasSubstr(c.Said))
            << c.Method.toStdString() << " " << c.Path.toStdString();
    }

    // OPTIONS says what a path takes; HEAD is GET without its body.
    Http options = Call("OPTIONS", shop + "/pages/items");
    // The items page takes PATCH, unlike departments, whose PATCH above gets 405.
    EXPECT_EQ(options.Status, 204) << options.Body;
    EXPECT_EQ(options.Headers["allow"], "GET, HEAD, PUT, PATCH, OPTIONS");
    EXPECT_EQ(Call("OPTIONS", "/v1/nothing").Status, 404);
    Http head = Call("HEAD", shop + "/pages");
    EXPECT_EQ(head.Status, 200);
    EXPECT_TRUE(head.Body.empty()) << head.Body;
    // A HEAD answer sends no body but keeps the length the GET body would have.
    EXPECT_NE(head.Headers["content-length"], "0");

    // The pages list says where each is read.
    const Http pages = Call("GET", shop + "/pages");
    std::map<QString, QString> paths;
    for (const QJsonValue& page : pages.Json.value("pages").toArray())
        paths[page.toObject().value("page").toString()] = page.toObject().value("path").toString();
    EXPECT_EQ(paths["items"], shop + "/pages/items");
    EXPECT_EQ(paths["departments-report"], shop + "/reports/departments-report");
}

// A report's amounts are money: two decimals, quantities three, as the
// history and the window show them.
TEST_F(ApiEndToEnd, ReportFiguresAreDecimalTextWithTheirDecimals) {
    const Http report = Call("GET", "/v1/registers/shop1/reports/departments-report");
    ASSERT_EQ(report.Status, 200) << report.Body;
    const QJsonArray rows = report.Json.value("rows").toArray();
    ASSERT_FALSE(rows.isEmpty()) << report.Body;
    // An amount must carry exactly two decimals and a quantity exactly three, each with an
    // optional sign.
    static const QRegularExpression amount(R"(^-?\d+\.\d\d$)");
    static const QRegularExpression quantity(R"(^-?\d+\.\d\d\d$)");
    for (const QJsonValue& row : rows) {
        EXPECT_TRUE(amount.match(row.toObject().value("Sum").toString()).hasMatch()) << report.Body;
        EXPECT_TRUE(quantity.match(row.toObject().value("QTY").toString()).hasMatch())
            << report.Body;
    }
}

TEST_F(ApiEndToEnd, RefusesAMissingOrWrongToken) {
    // No header, a wrong token, and the token with one extra character are each refused.
    for (const QString& token : {QString(), QString("wrong"), kToken + "x"}) {
        const Http http = Call("GET", "/v1/registers", {}, {}, token);
        EXPECT_EQ(http.Status, 401) << token.toStdString();
        EXPECT_EQ(http.Json.value("error").toObject().value("code"), "unauthorized");
    }
    // The scheme's name is not case-sensitive.
    for (const QString scheme : {"bearer", "BEARER"})
        EXPECT_EQ(Answer(*Send("GET", "/v1/registers", {}, {}, kToken, scheme)).Status, 200)
            << scheme.toStdString();
}

TEST_F(ApiEndToEnd, ChecksEveryRowBeforeWritingAPage) {
    const QJsonArray before = Rows("departments");
    QJsonArray bad{Department(1, "Fresh bread", "2.50"), Department(2, "Milk", "1.2.3")};
    const Http refused = Put("departments", bad);
    // The refusal lists only the bad row, by its zero-based index 1 (the Milk row) and its field.
    // The read afterwards shows nothing reached the register.
    ASSERT_EQ(refused.Status, 422) << refused.Body;
    const QJsonArray problems = refused.Json.value("error").toObject().value("rows").toArray();
    ASSERT_EQ(problems.size(), 1) << refused.Body;
    EXPECT_EQ(problems[0].toObject().value("row").toInt(), 1);
    EXPECT_EQ(problems[0].toObject().value("field"), "Price");
    EXPECT_EQ(Rows("departments"), before) << "a refused write sent something";

    // Sent in chunks, as a client that streams its body sends it.
    const Http written =
        Put("departments", {Department(1, "Fresh bread", "2.50"), Department(2, "Milk", "1.20")},
            {"Transfer-Encoding: chunked"});
    ASSERT_EQ(written.Status, 200) << written.Body;
    const QJsonArray after = Rows("departments");
    ASSERT_GE(after.size(), 2);
    EXPECT_EQ(after[0].toObject().value("DepName"), "Fresh bread");
    EXPECT_EQ(after[1].toObject().value("Price"), "1.20");
}

// An accounting program pushes its whole list: what it no longer lists is
// gone from the register, not left on sale at its old price.
TEST_F(ApiEndToEnd, PutMakesThePageExactlyTheBody) {
    const QJsonArray three = Items(3, "1.10");
    const Http first = Put("items", three);
    ASSERT_EQ(first.Status, 200) << first.Body;
    // Item 2 is left out, so the PUT must delete it.
    QJsonArray oneAndThree{three[0], three[2]};
    // A number where the table file has text is taken as its decimal text.
    QJsonObject third = three[2].toObject();
    third["VAT"] = 2;
    third["Prc"] = 2.5;
    oneAndThree[1] = third;
    const Http second = Put("items", oneAndThree);
    ASSERT_EQ(second.Status, 200) << second.Body;
    EXPECT_EQ(second.Json.value("written").toInt(), 2);
    // At least item 2 is deleted.
    EXPECT_GE(second.Json.value("deleted").toInt(), 1);
    QStringList plus;
    for (const QJsonValue& row : Rows("items"))
        plus << row.toObject().value("PLU").toString() + "=" +
                    row.toObject().value("Prc").toString() + "/" +
                    row.toObject().value("VAT").toString();
    // The page holds exactly items 1 and 3, and the JSON numbers read back as "2.50" and "2".
    EXPECT_EQ(plus, QStringList({"1=1.10/1", "3=2.50/2"}));

    // The rules of an import: no price is rounded, as text or as a number.
    for (const QJsonValue& price : {QJsonValue("19.999"), QJsonValue(19.999)}) {
        // Three decimals are refused by both methods, as text and as a number, and item 1 keeps
        // 1.10.
        QJsonObject row = three[0].toObject();
        row["Prc"] = price;
        for (const char* method : {"PUT", "PATCH"}) {
            const Http refused = Put("items", {row}, {}, method);
            EXPECT_EQ(refused.Status, 422) << method << refused.Body;
            EXPECT_THAT(refused.Body, HasSubstr("19.999 has more decimals than the ECR holds"));
        }
    }
    EXPECT_EQ(Find("items", "PLU", "1").value("Prc"), "1.10");
}

TEST_F(ApiEndToEnd, PatchesOnlyTheFieldsGivenAndDeletesSingleItems) {
    // A PATCH with a code the register lacks adds the row.
    QJsonObject item = Items(1, "3.50")[0].toObject();
    item["PLU"] = "777";
    item["Name"] = "PATCHED";
    const Http added = Put("items", {item}, {}, "PATCH");
    ASSERT_EQ(added.Status, 200) << added.Body;
    EXPECT_EQ(added.Json.value("written").toInt(), 1);
    EXPECT_EQ(Find("items", "PLU", "777").value("Name"), "PATCHED");

    // A price alone changes the price; the name and the rest stay.
    const Http priced = Put("items", {QJsonObject{{"PLU", "777"}, {"Prc", "4.00"}}}, {}, "PATCH");
    ASSERT_EQ(priced.Status, 200) << priced.Body;
    QJsonObject written = Find("items", "PLU", "777");
    EXPECT_EQ(written.value("Prc"), "4.00");
    EXPECT_EQ(written.value("Name"), "PATCHED");
    EXPECT_EQ(written.value("Bar"), item.value("Bar"));

    // A bad price, or a row without its code, writes nothing.
    const Http bad = Put("items", {QJsonObject{{"PLU", "777"}, {"Prc", "abc"}}}, {}, "PATCH");
    EXPECT_EQ(bad.Status, 422) << bad.Body;
    // The refusal names Prc as the failing field. The codeless row below is refused as well, and
    // the read after it shows the price still at 4.00.
    EXPECT_EQ(
        bad.Json.value("error").toObject().value("rows").toArray()[0].toObject().value("field"),
        "Prc");
    const Http nameless = Put("items", {QJsonObject{{"Name", "NO CODE"}}}, {}, "PATCH");
    EXPECT_EQ(nameless.Status, 422) << nameless.Body;
    EXPECT_EQ(Find("items", "PLU", "777").value("Prc"), "4.00");

    // A field given without a value is refused, not answered "written".
    const Http blank = Put("items", {QJsonObject{{"PLU", "777"}, {"Name", ""}}}, {}, "PATCH");
    EXPECT_EQ(blank.Status, 422) << blank.Body;
    EXPECT_EQ(Find("items", "PLU", "777").value("Name"), "PATCHED");

    const Http deleted = Call("DELETE", "/v1/registers/shop1/pages/items/777");
    ASSERT_EQ(deleted.Status, 200) << deleted.Body;
    EXPECT_TRUE(Find("items", "PLU", "777").isEmpty());
    // An item the register lacks is no item deleted.
    const Http again = Call("DELETE", "/v1/registers/shop1/pages/items/777");
    EXPECT_EQ(again.Status, 404) << again.Body;
    EXPECT_EQ(again.Json.value("error").toObject().value("code"), "not_found");
}

// A long write runs in the background; a second client's read waits behind
// it and runs once it has ended, never beside it.
TEST_F(ApiEndToEnd, RunsJobsInTheBackgroundOneAtATime) {
    // 2000 rows sent with respond-async are answered 202 with a job path in Location. The read
    // asked right after is queued as a second job.
    const Http accepted = Put("items", Items(2000, "1.10"), {"Prefer: respond-async"});
    ASSERT_EQ(accepted.Status, 202) << accepted.Body;
    const std::string location = accepted.Headers.at("location");
    EXPECT_TRUE(location.starts_with("/v1/jobs/")) << location;
    const Http second =
        Call("GET", "/v1/registers/shop1/pages/departments", {}, {"Prefer: respond-async"});
    ASSERT_EQ(second.Status, 202) << second.Body;

    const QJsonObject write = Finished(location);
    EXPECT_EQ(write.value("state"), "done") << QJsonDocument(write).toJson().toStdString();
    EXPECT_EQ(write.value("rows").toObject().value("total").toInt(), 2000);
    EXPECT_EQ(write.value("rows").toObject().value("done").toInt(), 2000);
    EXPECT_EQ(write.value("result").toObject().value("body").toObject().value("written").toInt(),
              2000);
    const QJsonObject read = Finished(second.Headers.at("location"));
    EXPECT_EQ(read.value("state"), "done");
    EXPECT_FALSE(
        read.value("result").toObject().value("body").toObject().value("rows").toArray().isEmpty());
    const auto time = [](const QJsonObject& job, const char* name) {
        return QDateTime::fromString(job.value(name).toString(), Qt::ISODateWithMs);
    };
    // The read was created before the write ended and started only after it ended, so the two
    // never overlapped.
    EXPECT_LT(time(read, "created"), time(write, "ended")) << "the read did not wait";
    EXPECT_GE(time(read, "started"), time(write, "ended")) << "the read ran beside the write";
}

// A client that timed out sends its change again: the first answer comes
// back and the register is not written a second time.
TEST_F(ApiEndToEnd, AnswersARepeatedChangeWithTheFirstAnswer) {
    const QStringList key{"Idempotency-Key: price-change-42"};
    const QJsonArray first{Department(3, "Fruit", "0.99")};
    const Http original = Put("departments", first, key);
    ASSERT_EQ(original.Status, 200) << original.Body;
    // Changed since by someone else.
    ASSERT_EQ(Put("departments", {Department(3, "Vegetables", "0.49")}).Status, 200);

    // The repeat returns the first answer's body and an Idempotent-Replayed header. The register
    // keeps Vegetables, so nothing was written again.
    const Http repeat = Put("departments", first, key);
    EXPECT_EQ(repeat.Status, 200);
    EXPECT_EQ(repeat.Body, original.Body);
    EXPECT_EQ(repeat.Headers.count("idempotent-replayed"), 1U);
    EXPECT_EQ(Find("departments", "Row", "3").value("DepName"), "Vegetables");
    // The same key with another request is refused.
    EXPECT_EQ(Put("departments", {Department(3, "Other", "1.00")}, key).Status, 422);
}

TEST_F(ApiEndToEnd, BacksUpIntoAFolderOfItsOwn) {
    // Asked as `curl -X POST` asks: no body, and no Content-Length either.
    const Http backup = Call("POST", "/v1/registers/shop1/backup");
    // 201, with the new folder under backups/shop1/ holding a manifest.ini, and the list of pages
    // saved.
    ASSERT_EQ(backup.Status, 201) << backup.Body;
    const QString folder = backup.Json.value("folder").toString();
    EXPECT_TRUE(folder.startsWith(Q(Path("backups/shop1/")))) << folder.toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/manifest.ini"));
    EXPECT_FALSE(backup.Json.value("pages").toArray().isEmpty());
}

// A whole write through the API is remembered as tillora-cli remembers its
// own, so that the shop's next `write --changed` sends only what differs.
TEST_F(ApiEndToEnd, AWholeWriteIsRememberedForTheChangedRowsOfTheCli) {
    const QJsonArray items = Items(30, "1.10");
    ASSERT_EQ(Put("items", items).Status, 200);
    // The CSV the CLI reads has quoted fields, each ending in ';', and CRLF lines. It holds the
    // same 30 items, with only item 4's price changed to 9.99.
    std::string file = "\"PLU\";\"Name\";\"VAT\";\"Prc\";\"PrcType\";\"Stn\";\"Grp\";\"Bar\";\r\n";
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const bool changed = item.value("PLU") == "4";
        for (const char* field : {"PLU", "Name", "VAT", "Prc", "PrcType", "Stn", "Grp", "Bar"})
            file += "\"" +
                    (changed && std::string(field) == "Prc"
                         ? std::string("9.99")
                         : item.value(field).toString().toStdString()) +
                    "\";";
        file += "\r\n";
    }
    WriteFile("items.csv", file);
    // --changed compares against the write the API remembered, so only item 4 is sent.
    const Result changed = Cli({"--yes", "write", "items", Q(Path("items.csv")), "--changed"});
    ASSERT_EQ(changed.Status, 0) << changed.Err;
    EXPECT_NE(changed.Err.find("1 rows written"), std::string::npos) << changed.Err;
    EXPECT_EQ(Find("items", "PLU", "4").value("Prc"), "9.99");
}

// A stop with no grace cuts a long write: the answer says which rows the
// register confirmed, which one was in flight and which were never sent, and
// the register holds just those.
TEST_F(ApiEndToEnd, AStopCutsAWriteAndSaysWhatReachedTheRegister) {
    // Restarted with --grace 0, so a stop cuts a running write.
    StopServe();
    StartServe(ServeArgs() << "--grace"
                           << "0");
    ASSERT_EQ(Put("items", Items(1, "1.00")).Status, 200);
    const auto write = SendRows("items", Items(3000, "2.00"));
    // Waits until 20 of the 3000 rows are sent, so the stop lands in the middle of the write.
    WaitUntilWriting(*write, "write items", 3000, 20);
    StopServe();
    const Http cut = Answer(*write);
    ASSERT_EQ(cut.Status, 502) << cut.Body;
    const QString message = cut.Json.value("error").toObject().value("message").toString();
    static const QRegularExpression account(
        R"(Confirmed: (\d+) rows \(1 to (\d+), in the order sent\)\. In flight: row (\d+) )"
        R"(\(it may or may not be stored\)\. Never sent: (\d+) rows \((\d+) to 3000)");
    const auto parts = account.match(message);
    ASSERT_TRUE(parts.hasMatch()) << message.toStdString();
    // With 57 confirmed, row 58 is in flight and 2942 rows, 59 to 3000, were never sent. The
    // checks below tie each figure to the confirmed count.
    const int confirmed = parts.captured(1).toInt();
    EXPECT_EQ(parts.captured(2).toInt(), confirmed);
    EXPECT_EQ(parts.captured(3).toInt(), confirmed + 1);
    EXPECT_EQ(parts.captured(4).toInt(), 3000 - confirmed - 1);
    EXPECT_EQ(parts.captured(5).toInt(), confirmed + 2);

    StartServe(ServeArgs());
    const qsizetype held = Rows("items").size();
    // After a restart, the register holds the confirmed rows, plus the in-flight row if it was
    // stored.
    EXPECT_GE(held, confirmed);
    EXPECT_LE(held, confirmed + 1);
}

// A stop within the grace: new requests are refused, the running write ends.
TEST_F(ApiEndToEnd, AStopLetsTheRunningWriteEndWithinItsGrace) {
    StopServe();
    StartServe(ServeArgs() << "--grace"
                           << "600");
    ASSERT_EQ(Put("items", Items(1, "1.00")).Status, 200);
    const auto write = SendRows("items", Items(3000, "2.00"));
    WaitUntilWriting(*write, "write items", 3000, 20);
    // SIGTERM while the write runs. With a grace of 600 the write still answers 200 with all 3000
    // rows, and serve then exits 0.
    serve_.terminate();
    const Http written = Answer(*write);
    ASSERT_EQ(written.Status, 200) << written.Body;
    EXPECT_EQ(written.Json.value("written").toInt(), 3000);
    ASSERT_TRUE(serve_.waitForFinished(test::kProcessWaitMs));
    EXPECT_EQ(serve_.exitCode(), 0);
    log_ += serve_.readAllStandardError().toStdString();
    StartServe(ServeArgs());
    EXPECT_EQ(Rows("items").size(), 3000);
}

// What serve refuses before it listens.
TEST_F(CliFixture, ServeRefusesAnUnsafeStart) {
    // A token file others can read stops serve with status 1 and a chmod 600 hint. Each of the
    // following is refused with status 2: no auth on a non-loopback address, no --listen, and an
    // address that does not parse.
    WriteFile("open-token", "abc\n");
    ::chmod(Path("open-token").c_str(), 0644);
    const Result open = Cli({"serve", "--listen", "127.0.0.1:0", "--token-file",
                             QString::fromStdString(Path("open-token"))});
    EXPECT_EQ(open.Status, 1);
    EXPECT_NE(open.Err.find("chmod 600"), std::string::npos) << open.Err;
    const Result noAuth = Cli({"serve", "--listen", "0.0.0.0:0", "--no-auth"});
    EXPECT_EQ(noAuth.Status, 2);
    EXPECT_NE(noAuth.Err.find("loopback"), std::string::npos) << noAuth.Err;
    EXPECT_EQ(Cli({"serve"}).Status, 2);
    EXPECT_EQ(Cli({"serve", "--listen", "nowhere", "--no-auth"}).Status, 2);
}

} // namespace
} // namespace tillora
