// Writes an XLSX workbook with libxlsxwriter, so that the reader is tested
// against files a program other than ours wrote. It runs as a program of its
// own: libxlsxwriter's zip functions and QuaZip's carry the same names and
// must not share a process.
//
// Usage: xlsx_fixture OUT.xlsx < ROWS
// ROWS: one line per row, cells separated by tabs; "=sheet NAME" starts a
// sheet (the first line must); a cell "#12.5" is the number 12.5; an empty
// line is an empty row.
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: xlsx_fixture OUT.xlsx < ROWS\n";
        return 2;
    }
    lxw_workbook* book = workbook_new(argv[1]);
    lxw_worksheet* sheet = nullptr;
    lxw_row_t row = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("=sheet ", 0) == 0) {
            sheet = workbook_add_worksheet(book, line.substr(7).c_str());
            row = 0;
            continue;
        }
        if (sheet == nullptr)
            return 2;
        std::istringstream cells(line);
        std::string cell;
        for (lxw_col_t column = 0; std::getline(cells, cell, '\t'); ++column) {
            if (cell.empty())
                continue;
            if (cell[0] == '#')
                worksheet_write_number(sheet, row, column, std::strtod(cell.c_str() + 1, nullptr),
                                       nullptr);
            else
                worksheet_write_string(sheet, row, column, cell.c_str(), nullptr);
        }
        ++row;
    }
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
