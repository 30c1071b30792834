// The web console's files as the program holds them, and the server's hook
// that answers them: only their own paths, with the strict policy, without
// the token, while the API still asks it.
#include "tool/api/ConsoleFiles.h"
#include "tool/api/ApiServer.h"
#include "tool/api/ApiService.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace tillora {
namespace {

// Find matches whole paths exactly. There is no index alias, trailing slash, doubled slash, dot
// segment, change of case or percent-decoding. "/" alone gives the page.
TEST(ConsoleFilesTest, AnswersOnlyItsOwnPaths) {
    const ConsoleFiles files;
    struct Case {
        const char* Path;
        const char* Type; // null: not the console's
    } cases[] = {
        {"/", "text/html; charset=utf-8"},
        {"/console/main.js", "text/javascript; charset=utf-8"},
        {"/console/console.css", "text/css; charset=utf-8"},
        {"/console/icon.svg", "image/svg+xml"},
        {"/index.html", nullptr},
        {"/console/index.html", nullptr},
        {"/console/", nullptr},
        {"/console", nullptr},
        {"/console/main.js/", nullptr},
        {"//console/main.js", nullptr},
        {"/console/../console/main.js", nullptr},
        {"/console/./main.js", nullptr},
        {"/console/MAIN.JS", nullptr},
        {"/console/main.js%00", nullptr},
        {"/v1/registers", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const ConsoleFile* file = files.Find(c.Path);
        if (c.Type == nullptr) {
            EXPECT_EQ(file, nullptr) << c.Path;
            continue;
        }
        ASSERT_NE(file, nullptr) << c.Path;
        EXPECT_EQ(file->ContentType, c.Type) << c.Path;
        // Each file the console answers has a content type and a body that is not empty.
        EXPECT_FALSE(file->Body.empty()) << c.Path;
    }
}

// The policy allows no inline script: the page's scripts are all files, and
// every module a script imports is one the program holds.
TEST(ConsoleFilesTest, EveryScriptIsAFileTheProgramHolds) {
    const ConsoleFiles files;
    const ConsoleFile* page = files.Find("/");
    ASSERT_NE(page, nullptr);
    // Group 1 is the tag's attributes and group 2 the text between the tags, which must be empty.
    const std::regex scriptTag(R"(<script\b([^>]*)>([^<]*)</script>)", std::regex::icase);
    const std::regex source(R"re(src="([^"]+)")re");
    std::set<std::string> wanted;
    int scripts = 0;
    for (auto it = std::sregex_iterator(page->Body.begin(), page->Body.end(), scriptTag);
         it != std::sregex_iterator(); ++it, ++scripts) {
        EXPECT_EQ((*it)[2].str(), "") << "an inline script: " << it->str();
        std::smatch src;
        const std::string attributes = (*it)[1].str();
        ASSERT_TRUE(std::regex_search(attributes, src, source)) << it->str();
        wanted.insert(src[1].str());
    }
    // The page holds exactly one script tag.
    EXPECT_EQ(scripts, 1);
    EXPECT_FALSE(std::regex_search(page->Body, std::regex(R"(\son[a-z]+\s*=)")))
        << "an inline event handler";
    // Imports are followed only in the form from './name.js' with a lower-case name, each one
    // found under /console/.
    const std::regex import(R"(from '\./([a-z]+\.js)')");
    std::set<std::string> checked;
    // A worklist: each named script is looked up once, checked, and its imports added. checked
    // keeps a cycle of imports from looping.
    while (!wanted.empty()) {
        const std::string path = *wanted.begin();
        wanted.erase(wanted.begin());
        if (!checked.insert(path).second)
            continue;
        const ConsoleFile* script = files.Find(path);
        ASSERT_NE(script, nullptr) << path << " is not held";
        EXPECT_EQ(script->Body.find("innerHTML"), std::string::npos) << path;
        EXPECT_EQ(script->Body.find("eval("), std::string::npos) << path;
        for (auto it = std::sregex_iterator(script->Body.begin(), script->Body.end(), import);
             it != std::sregex_iterator(); ++it)
            wanted.insert("/console/" + (*it)[1].str());
    }
    // The page's script and the modules it reaches come to at least four files.
    EXPECT_GE(checked.size(), 4U);
}

class ConsoleServerTest : public ::testing::Test {
protected:
    void Start(bool console) {
        Settings nowhere;
        nowhere.ServerIP = "127.0.0.1";
        nowhere.ServerPort = 1;
        service_ = std::make_unique<ApiService>(ApiConfig{{{"shop1", nowhere}}, "s3cret", {}});
        server_ = std::make_unique<ApiServer>(*service_, log_);
        if (console)
            server_->ServeConsole(files_);
        // Port 0 lets the system pick a free port. Bind returns the port taken, which Send uses.
        port_ = server_->Bind("127.0.0.1", 0);
        serving_ = std::thread([this] { server_->Run(); });
    }
    // Runs only if Start began serving. The service stops before the server, then the thread is
    // joined.
    void TearDown() override {
        if (serving_.joinable()) {
            service_->Stop();
            server_->Stop();
            serving_.join();
        }
    }
    // A new client each call, with no Authorization header. The Result is false when no answer
    // came.
    httplib::Result Send(const char* method, const char* path) {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::seconds(60));
        httplib::Request request;
        request.method = method;
        request.path = path;
        return client.send(request);
    }

    // Members are destroyed in reverse order, so serving_ and server_ go before the service, the
    // log and the files the server was given.
    const ConsoleFiles files_;
    std::ostringstream log_;
    std::unique_ptr<ApiService> service_;
    std::unique_ptr<ApiServer> server_;
    int port_ = 0;
    std::thread serving_;
};

TEST_F(ConsoleServerTest, ServesTheFilesWithoutTheTokenAndTheApiOnlyWithIt) {
    Start(true);
    for (const char* method : {"GET", "HEAD"}) {
        const auto page = Send(method, "/");
        ASSERT_TRUE(page) << method;
        EXPECT_EQ(page->status, 200) << method;
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        for (const auto& [name, value] : ConsoleFiles::SecurityHeaders())
            EXPECT_EQ(page->get_header_value(name), value) << name;
        // HEAD gets the same headers as GET and an empty body.
        EXPECT_EQ(page->body.empty(), std::string(method) == "HEAD") << method;
    }
    // The first security header is the content security policy.
    const std::string policy = ConsoleFiles::SecurityHeaders().front().second;
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe"), std::string::npos);
    // Anything else is the API's, behind its token.
    for (const auto& [method, path] : {std::pair{"GET", "/v1/registers"},
                                       {"POST", "/"},
                                       {"GET", "/console/nothing.js"},
                                       {"GET", "/console/../v1/registers"}}) {
        const auto answer = Send(method, path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 401) << method << ' ' << path;
    }
    // Requests for the page are written to the server's log like any other.
    EXPECT_NE(log_.str().find("GET / 200"), std::string::npos) << log_.str();
}

TEST_F(ConsoleServerTest, WithoutTheConsoleItsPathsAreTheApis) {
    Start(false);
    const auto page = Send("GET", "/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 401);
    // Without the console, "/" gets none of its security headers.
    EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "");
}

} // namespace
} // namespace tillora
