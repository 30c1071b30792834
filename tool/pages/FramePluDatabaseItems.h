#pragma once
// The items page: the register's price list (table 0), one row per PLU code.
// This class holds what every items page shares: the fields and their unique
// PLU index, the defaults of a new row, the row checks against the page's
// ranges, the nine read/write/delete commands and the merge of rows read.
#include "tool/pages/BaseFrame.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace tillora {

// An inclusive range of a field's values.
struct ValueRange {
    std::int64_t Low;
    std::int64_t High;
    bool Contains(std::int64_t value) const { return value >= Low && value <= High; }
};

class TfrmFramePluDatabaseItems : public TfrmBaseFrame {
public:
    TfrmFramePluDatabaseItems(TPageHost& host, const PageInfo& info);
    // After a read: the rows read are merged into the table (all: appended up
    // to the end-of-table answer; selected: each replaces the row of its
    // code or is appended); then the codes asked for are forgotten.
    void OperationDone() override;

    // Fills a row just inserted.
    virtual void SetItemDefaults(tillora::MemTable& table);
    virtual ValueRange PluRange() const { return {0, 9999999999999999}; }
    virtual ValueRange VatRange() const { return {0, 8}; }
    virtual ValueRange StnRange() const { return {0, 9}; }
    virtual ValueRange GrpRange() const { return {0, 99}; }
    // Money in ten-thousandths.
    virtual ValueRange PriceRange() const { return {0, 9999999900}; }
    virtual ValueRange PriceTypeRange() const { return {0, 1}; }

    void acReadAllItemsExecute();
    void acReadSelectedItemsExecute();
    void acReadCurrentItemExecute();
    void acWriteAllItemsExecute();
    void acWriteSelectedItemsExecute();
    void acWriteCurrentItemExecute();
    void acDeleteAllItemsExecute();
    void acDeleteSelectedItemsExecute();
    void acDeleteCurrentItemExecute();

    // The item's text as the ECR takes it: the fields followed by ";" in the
    // order PLU, Name, VAT, Bar, Prc, PrcType, Stn, Grp, and one more ";".
    std::string ItemRowText();

protected:
    // The table's after-post and after-delete handler on this page.
    virtual void MarkDirty(tillora::MemTable& table);
    void MemTableBeforePost(tillora::MemTable& table);

    std::string RowText() override { return ItemRowText(); }
    void FillRow(const std::string& entry, std::size_t index) override;

private:
    // The rows a command works on.
    enum class Which { All, Selected, Current };
    // Whether the table has rows, after posting a pending edit.
    bool PostAndHasRows();
    // The rows of a command on some items: false for an empty table; the
    // selection's rows that still exist, and "selected" without any becomes
    // "current".
    bool ChooseRows(Which& which, std::vector<Bookmark>& selected);
    // Calls `visit` on the current row of each row in `which`; the current row
    // is kept.
    void VisitRows(Which which, const std::vector<Bookmark>& selected,
                   const std::function<void()>& visit);
    void ReadItems(Which which);
    void WriteItems(Which which);
    void DeleteItems(Which which);
    std::optional<std::int64_t> MergeKey(const std::string& entry) const override;

    // The codes a selective read asked for.
    std::unordered_set<std::int64_t> requested_;
};

} // namespace tillora
