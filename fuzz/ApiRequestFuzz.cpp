// Requests to the HTTP API as any client may send them: the first line is
// the method, the second the path, the rest the body. The service must answer
// each with a known status and an error body exactly when it refuses; an
// answer of 500 (an exception that escaped a route) is a fault. The one
// register is where nobody listens, so a request that gets that far fails at
// once, as a register that is off does.
#include "fuzz/FuzzTarget.h"
#include "tool/api/ApiService.h"

#include <cstdlib>
#include <set>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tillora;
    static ApiService service([] {
        Settings nowhere;
        nowhere.ServerIP = "127.0.0.1";
        nowhere.ServerPort = 1;
        nowhere.LinkTimeout = 1;
        return ApiConfig{{{"r", nowhere}}, {}, {}};
    }());
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t first = input.find('\n');
    const std::size_t second = first == std::string::npos ? first : input.find('\n', first + 1);
    ApiRequest request;
    request.Method = input.substr(0, first);
    if (first != std::string::npos)
        request.Path =
            input.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    if (second != std::string::npos)
        request.Body = input.substr(second + 1);
    const ApiResponse answer = service.Handle(request, "");
    static const std::set<int> known{200, 201, 202, 400, 404, 405, 409, 422, 502, 503};
    if (!known.contains(answer.Status))
        std::abort();
    if ((answer.Status >= 400) != answer.Body.contains("error"))
        std::abort();
    return 0;
}
