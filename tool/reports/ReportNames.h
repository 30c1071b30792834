#pragma once
// A report read together with the names of its rows: the register's report
// (its report table, or its item report), then the programmed row of every
// number the report holds (operator, department, stock group, item), so that
// the report shows names beside numbers. One operation under one progress
// window; the page's completion runs once, after both.
#include "tool/operations/EcrCommThread.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tillora {

// Where the names of a report's rows are programmed.
struct NamesSource {
    int Table = -1;    // the programmed table (operators 2, departments 8, ...)
    int NameField = 2; // the name's field in a row's answer text
};

// Row number -> name, in Windows-1251 as the register holds it.
using NameMap = std::map<std::int64_t, std::string>;

class TReadReportWithNames : public TEcrCommThread {
public:
    using TEcrCommThread::TEcrCommThread;

    OperationClass Report = nullptr; // reads the report into Rows
    NamesSource Source;
    // The numbers the report's rows name, from its answer texts.
    std::function<std::vector<std::int64_t>(const std::vector<std::string>&)> Numbers;
    // Replaced by the names read just before the page's completion; left as
    // it was when the report itself could not be read. Not owned.
    NameMap* Names = nullptr;

    // Reaches the report's own operation too while it runs.
    void Cancel() override;

protected:
    void DoWork() override;

private:
    // Runs the report; false when it ended without rows for the page.
    bool ReadReport(const std::function<void()>& pageDone, const NameMap& names);
    // The names of `numbers` that the register holds; a row it refuses or
    // answers with another row has none. A link that fails ends the names
    // with those read so far: the report stands without the rest.
    NameMap ReadNames(const std::vector<std::int64_t>& numbers);

    std::mutex reportMutex_;
    TEcrCommThread* report_ = nullptr;
};

} // namespace tillora
