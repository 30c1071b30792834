// Writes an XLSX workbook with libxlsxwriter, so that the reader is tested
// against files a program other than ours wrote. It runs as a program of its
// own: libxlsxwriter's zip functions and QuaZip's carry the same names and
// must not share a process.
//
// Usage: xlsx_fixture OUT.xlsx < ROWS
// ROWS: one line per row, cells separated by tabs; "=sheet NAME" starts a
// sheet (the first line must); an empty line is an empty row. A cell:
//   #12.5           the number 12.5
//   #45352@yyyy-mm-dd   a number with a format code (all after the first "@")
//   #45352%14       a number with a built-in format (its index)
//   ?TRUE, ?FALSE   a boolean
//   =B2*2           a formula (libxlsxwriter stores 0 as its value)
//   =B2*2 -> 24     a formula and its number; =A2&"x" -> "1x": and its text
//   anything else   a text
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

// One format per format code or built-in index, as libxlsxwriter wants them.
lxw_format* FormatOf(lxw_workbook* book, const std::string& code) {
    static std::map<std::string, lxw_format*> formats;
    lxw_format*& format = formats[code];
    if (format == nullptr) {
        format = workbook_add_format(book);
        if (code[0] == '%')
            format_set_num_format_index(format, static_cast<uint8_t>(std::atoi(code.c_str() + 1)));
        else
            format_set_num_format(format, code.c_str() + 1);
    }
    return format;
}

void WriteCell(lxw_workbook* book, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
               const std::string& cell) {
    if (cell[0] == '#') {
        const std::size_t format = cell.find_first_of("@%");
        worksheet_write_number(
            sheet, row, column, std::strtod(cell.substr(1, format - 1).c_str(), nullptr),
            format == std::string::npos ? nullptr : FormatOf(book, cell.substr(format)));
    } else if (cell[0] == '?') {
        worksheet_write_boolean(sheet, row, column, cell == "?TRUE" ? 1 : 0, nullptr);
    } else if (cell[0] == '=') {
        const std::size_t arrow = cell.find(" -> ");
        const std::string formula = cell.substr(0, arrow);
        if (arrow == std::string::npos) {
            worksheet_write_formula(sheet, row, column, formula.c_str(), nullptr);
            return;
        }
        const std::string value = cell.substr(arrow + 4);
        if (value[0] == '"')
            worksheet_write_formula_str(sheet, row, column, formula.c_str(), nullptr,
                                        value.substr(1, value.size() - 2).c_str());
        else
            worksheet_write_formula_num(sheet, row, column, formula.c_str(), nullptr,
                                        std::strtod(value.c_str(), nullptr));
    } else {
        worksheet_write_string(sheet, row, column, cell.c_str(), nullptr);
    }
}

} // namespace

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
            WriteCell(book, sheet, row, column, cell);
        }
        ++row;
    }
    return workbook_close(book) == LXW_NO_ERROR ? 0 : 1;
}
