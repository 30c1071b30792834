#pragma once
// The web console's files (HTML, style sheet, scripts, icon), compiled into
// the program as Qt resources and answered at "/" and "/console/NAME" by the
// API's server. Each answer carries the headers that keep the page from
// running any script but its own: a strict Content-Security-Policy (no
// inline script, no eval, nothing from elsewhere, never inside a frame),
// nosniff and no referrer.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tillora {

struct ConsoleFile {
    std::string ContentType;
    std::string Body;
};

class ConsoleFiles {
public:
    // Reads every file below the resource folder `folder` (":/console").
    explicit ConsoleFiles(const std::string& folder = ":/console");

    // The file a GET of `path` is answered with: "/" is the console's page,
    // "/console/NAME" one of its files. None for any other path (the API's).
    const ConsoleFile* Find(const std::string& path) const;
    bool Empty() const { return files_.empty(); }

    // The headers of every answer of the console.
    static const std::vector<std::pair<std::string, std::string>>& SecurityHeaders();

private:
    std::map<std::string, ConsoleFile> files_; // by path
};

} // namespace tillora
