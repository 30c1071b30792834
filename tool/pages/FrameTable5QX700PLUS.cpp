/*
 * Describes the receipt format page as data: eight parameter rows with descriptions and, where
 * given, allowed ranges, plus the column width and the read and write captions the one-row page
 * uses.
 */
#include "tool/pages/FrameTable5QX700PLUS.h"

namespace tillora {

namespace {

// FunctionNo equals FieldNo; an empty value always passes.
const ParamRowSpec kRows[] = {
    {1, "Printer contrast", false, 0, 20},
    {2, "Reserved", true},
    {3, "Service receipt", false, 0, 9},
    {4, "Reserved", true},
    {5, "Print logo"},
    {6, "Reserved", true},
    {7, "Reserved", true, 0, 2},
    {8, "Reserved", true},
};

const OneRowPageSpec kPage{
    .Rows = kRows,
    .DescriptionWidth = 520,
    .ReadCaption = "Read receipt format from ECR",
    .WriteCaption = "Write receipt format into ECR",
};

} // namespace

TfrmFrameTable5QX700PLUS::TfrmFrameTable5QX700PLUS(TPageHost& host, const PageInfo& info)
    : TfrmFrameOneRowTable(host, info, kPage) {}

} // namespace tillora
