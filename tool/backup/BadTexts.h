#pragma once
// Texts a register holds that it cannot be sent back: a register may keep a
// control character (ESC, 0x01) or a byte the code page lacks in a name typed
// on its own keyboard, and a read takes its rows as they are. A backup names
// such rows; a restore and a comparison leave them out and go on with the rest.
#include "tool/data/MemTable.h"

#include <QByteArray>

#include <string>
#include <string_view>
#include <vector>

namespace tillora {

class TfrmBaseFrame;

// One text field of one row that the rule for register texts
// (CheckRegisterText) refuses.
struct BadText {
    std::string Page;     // the page's short name
    int Row = 0;          // the row in table order, from 0
    std::string KeyField; // the name of the row's key, its first field
    std::string Key;      // the key's value (UTF-8), as a comparison keys the row
    std::string Field;    // the bad field's name, as the table file names it
    std::string Problem;  // the rule's message (UTF-8), naming the character

    // "items, row PLU 5: The control character ESC (0x1B) is not ...", the
    // key's control characters shown as \xNN.
    std::string Line() const;
};

// Every text field of every posted row of `table` that cannot be sent, row by
// row and field by field.
std::vector<BadText> FindBadTexts(std::string_view page, const MemTable& table);

// What loading a backup's page file gave.
struct LoadedPageFile {
    int Rows = 0;                 // the rows the file holds, left out or not
    std::vector<BadText> LeftOut; // the rows not loaded, their bad texts
};

// Loads `bytes`, the page file at `path`, into `page` as the page loads a
// table file, but for the rows holding a text that cannot be sent, which are
// left out and returned. A row refused for any other reason refuses the file
// as the page does, naming the file's own line. When every row of the file is
// left out, the page is left empty.
LoadedPageFile LoadLeavingOutBadTexts(TfrmBaseFrame& page, const std::string& path,
                                      const QByteArray& bytes);

} // namespace tillora
