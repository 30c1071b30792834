// The registers of a fleet by the server they are behind, and what the
// summary says of those that took turns.
#include "tool/cli/Fleet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gmock/gmock.h>

#include <sstream>

namespace tillora {
namespace {

using ::testing::HasSubstr;

// The address is compared as the link reads it, so one server written two
// ways is one server; another port is another server.
TEST(GroupByServer, OneAddressAndPortIsOneServerHoweverItIsWritten) {
    const std::vector<FleetMember> fleet{
        {"a", "127.0.0.1", 4999, 1},  {"b", "10.0.0.5", 4999, 1},  {"c", "127.1", 4999, 2},
        {"d", "127.0.0.1", 5000, 1},  {"e", "shop.lan", 4999, 1},  {"f", "shop.lan", 4999, 2},
        {"g", "0x7f.0.0.1", 4999, 3}, {"h", "10.0.0.50", 4999, 1},
    };
    const std::vector<ServerTurns> servers = GroupByServer(fleet);
    const std::vector<std::pair<std::string, std::vector<std::size_t>>> expected{
        {"127.0.0.1:4999", {0, 2, 6}}, {"10.0.0.5:4999", {1}},  {"127.0.0.1:5000", {3}},
        {"shop.lan:4999", {4, 5}},     {"10.0.0.50:4999", {7}},
    };
    ASSERT_EQ(servers.size(), expected.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        EXPECT_EQ(servers[i].Server, expected[i].first);
        EXPECT_EQ(servers[i].Members, expected[i].second) << servers[i].Server;
    }
}

class FleetSummary : public ::testing::Test {
protected:
    // Each register's run is a program that ends well at once.
    FleetRun Run(bool json) const {
        return {QStandardPaths::findExecutable("true").toStdString(), {}, {}, 4, {}, json};
    }
    const std::vector<FleetMember> fleet{{"north", "127.0.0.1", 4999, 1},
                                         {"south", "127.0.0.1", 4999, 2},
                                         {"west", "127.0.0.2", 4999, 1},
                                         {"east", "127.1", 4999, 3}};
};

TEST_F(FleetSummary, NamesTheMembersThatTookTurns) {
    std::ostringstream text;
    EXPECT_EQ(RunFleet(Run(false), fleet, text), 0);
    EXPECT_THAT(text.str(),
                HasSubstr("\n3 members share 127.0.0.1:4999 and ran one after another: north, "
                          "south, east\n"));
    EXPECT_EQ(text.str().find("127.0.0.2"), std::string::npos) << text.str();

    std::ostringstream json;
    EXPECT_EQ(RunFleet(Run(true), fleet, json), 0);
    const QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.str())).object();
    const QJsonArray shared = summary["shared"].toArray();
    ASSERT_EQ(shared.size(), 1) << json.str();
    EXPECT_EQ(shared[0]["server"].toString(), "127.0.0.1:4999");
    EXPECT_EQ(shared[0]["registers"].toArray(), (QJsonArray{"north", "south", "east"}));
    EXPECT_EQ(summary["registers"].toArray().size(), 4);
}

} // namespace
} // namespace tillora
