#pragma once
// What a register held when the tool last read or wrote a whole page of it:
// one table file per page in the user's state folder (XDG_STATE_HOME, else
// ~/.local/state), under the server, port and ECR number, with the time it
// was taken. A write of the changed rows compares a file with it.
#include "tool/data/MemTable.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace tillora {

// The tool's folder in the user's state folder: $XDG_STATE_HOME/tillora
// (an absolute XDG_STATE_HOME only), else ~/.local/state/tillora.
std::string ToolStateFolder();

struct RegisterPlace {
    std::string Server;
    int Port = 0;
    int Ecr = 0;
    std::string Page; // the page's short name
};

class LastKnownState {
public:
    // The folder all states are kept in.
    static std::string Folder();
    static std::string PathOf(const RegisterPlace& place);

    // Keeps the table's rows as the register's, written atomically (a
    // reader sees the previous state or this one, never a part).
    static void Remember(const RegisterPlace& place, const MemTable& table,
                         const QDateTime& when = QDateTime::currentDateTimeUtc());
    // Loads the state into `table` (its rows replaced) and gives its time;
    // nothing when there is none. Raises tillora::Error for a damaged state.
    static std::optional<QDateTime> Recall(const RegisterPlace& place, MemTable& table);
    static void Forget(const RegisterPlace& place);
};

// How a page's rows differ from a state of the same page, by the key field.
struct RowChanges {
    std::vector<int> Changed; // rows of the file (table order) new or not as the state has them
    std::vector<int> Missing; // rows of the state (table order) whose key the file lacks
    int Unchanged = 0;
};

// Whether two rows of tables of the same fields hold the same values: a
// null and an empty text alike, prices by their amount ("1.2", "1.20").
bool SameRow(const MemTable& a, int rowA, const MemTable& b, int rowB);

RowChanges CompareRows(const MemTable& file, const MemTable& state, int keyField);

// `count` rows of `total` spread evenly over the table (first and last
// among them); all of them when count >= total.
std::vector<int> SampleRows(int total, int count);

} // namespace tillora
