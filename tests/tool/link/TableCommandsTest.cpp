/*
 * Checks the PLU table commands: the CMD and text each call sends, and how `ReadRow` and
 * `ReadItemReport` read the answer. Each call runs through `Exchange`, which opens a link to a
 * `CommandServer` scripted with a single answer and returns what the server received.
 */
#include "tool/link/EcrPLUDatabaseCommands.h"

#include "tests/tool/link/LoopbackServer.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tillora {
namespace {

using testing::CmdOf;
using testing::CommandServer;
using testing::TextOf;

// Runs one command against a server that answers it with `answer`; returns the
// command's CMD and text as the server read them.
std::pair<int, std::string> Exchange(const std::string& answer,
                                     const std::function<void(TEcrPluDatabaseCommands&)>& call) {
    // The server answers the one command with RESULT 0 and `answer`.
    CommandServer server({{0, answer}});
    TEcrPluDatabaseCommands link;
    link.CopRequest("127.0.0.1", server.Port(), "", 1);
    call(link);
    // Must come before `Requests`, which waits for the client to close.
    link.Disconnect();
    const auto& requests = server.Requests();
    // Any count other than one returns CMD -1, so the caller's CMD check fails.
    if (requests.size() != 1)
        return {-1, ""};
    return {CmdOf(requests[0]), TextOf(requests[0])};
}

// Write is CMD 6 with "table;number;row", read is 9, delete is 10 with table 0, and the item
// report is 8. The 250-byte text limit leaves 246 'w's after "6;1;".
TEST(TableCommandsTest, RequestTexts) {
    struct Case {
        const char* name;
        std::function<void(TEcrPluDatabaseCommands&)> call;
        int cmd;
        std::string text;
    };
    const std::vector<Case> cases{
        {"write", [](auto& l) { l.WriteRow(6, 3, "TEXT;"); }, 6, "6;3;TEXT;"},
        {"write negative", [](auto& l) { l.WriteRow(0, -12, "A;"); }, 6, "0;-12;A;"},
        {"write 64-bit", [](auto& l) { l.WriteRow(0, 3000000000LL, "A;"); }, 6, "0;3000000000;A;"},
        {"write cut to 255", [](auto& l) { l.WriteRow(6, 1, std::string(300, 'w')); }, 6,
         "6;1;" + std::string(246, 'w')},
        {"read", [](auto& l) { l.ReadRow(13, 2); }, 9, "13;2;"},
        {"delete", [](auto& l) { l.DeleteItem(-4); }, 10, "0;-4;"},
        {"item report",
         [](auto& l) {
             std::int64_t i = 9;
             Fixed q, a;
             l.ReadItemReport(i, q, a);
         },
         8, "0;9;"},
        {"delete all", [](auto& l) { l.Command13(); }, 13, ""},
        {"after delete all", [](auto& l) { l.Command12(); }, 12, ""},
    };
    for (const Case& c : cases) {
        // Every call is answered "D"; only the request matters here.
        const auto [cmd, text] = Exchange("D", c.call);
        EXPECT_EQ(cmd, c.cmd) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// The first field and its `;` are cut away. "D" and "" have no field ended by `;`, so they come
// back unchanged, and "x;" leaves nothing.
TEST(TableCommandsTest, ReadRowDropsTheFirstField) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"0;5;HELLO;", "5;HELLO;"},
        {"D", "D"},
        {"", ""},
        {"x;", ""},
    };
    for (const auto& [answer, row] : cases) {
        std::string read;
        Exchange(answer, [&](auto& l) { read = l.ReadRow(6, 1); });
        EXPECT_EQ(read, row) << answer;
    }
}

// The item comes from field 2, and the quantity and amount from fields 11 and 12, as fixed values
// scaled by 10000. 2.5 becomes 25000, 0.0005 becomes 5, and -1.23456 becomes -12346. A text that
// is not a number gives -1 for the item and 0 for the quantity or amount.
TEST(TableCommandsTest, ReadItemReportParsesItemQuantityAndAmount) {
    struct Case {
        std::string answer;
        std::int64_t item;
        std::int64_t qtyRaw;
        std::int64_t amountRaw;
    };
    // A raw value no answer produces, so an untouched quantity or amount can be seen.
    const Fixed untouched = Fixed::FromRaw(-99);
    const std::vector<Case> cases{
        {"0;5;a;b;c;d;e;f;g;h;2.5;10;", 5, 25000, 100000},
        {"0;7;;;;;;;;;0.0005;-1.23456;", 7, 5, -12346},
        {"0;x;;;;;;;;;1;1;", -1, 10000, 10000},
        {"0;8;", 8, 0, 0},                 // fields 11 and 12 missing
        {"0;8;;;;;;;;;abc;1,5;", 8, 0, 0}, // not numbers ("," is no decimal point)
        {"D", -1, -99, -99},               // end: quantity and amount not written
        {"Dxx;1;", -1, -99, -99},
    };
    for (const Case& c : cases) {
        // Starts at 1 so that the -1 written for an end answer or a bad item can be seen.
        std::int64_t item = 1;
        Fixed qty = untouched;
        Fixed amount = untouched;
        Exchange(c.answer, [&](auto& l) { l.ReadItemReport(item, qty, amount); });
        EXPECT_EQ(item, c.item) << c.answer;
        EXPECT_EQ(qty.Raw(), c.qtyRaw) << c.answer;
        EXPECT_EQ(amount.Raw(), c.amountRaw) << c.answer;
    }
}

} // namespace
} // namespace tillora
