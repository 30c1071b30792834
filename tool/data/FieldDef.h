#pragma once
// The definition of one table field: its name, kind and, for a text, its
// size in bytes. It turns texts and values of any kind into values the field
// can hold, or refuses them with a message.
#include "tool/data/Value.h"

#include <string>
#include <string_view>

namespace tillora {

enum class FieldType {
    Integer,  // 32-bit signed
    LargeInt, // 64-bit signed
    String,   // Windows-1251 bytes, at most Size of them
    Boolean,
    Currency, // Fixed
};

struct FieldDef {
    std::string Name;
    FieldType Type = FieldType::Integer;
    int Size = 0; // String only: the most bytes a value may have; 0 = no limit
    // Whether the table file keeps the field; a field the page derives (a
    // report's names) is shown but neither written nor read.
    bool InFile = true;

    // A text as the field takes it: for a string field the text itself (an
    // empty text is an empty string, not null); for the other kinds an empty
    // text is null and anything else must convert. Raises tillora::Error
    // ("'abc' is not a valid integer value", a text longer than Size, ...).
    Value FromText(std::string_view text) const;

    // A value of any kind as the field holds it (converted as by FromText of
    // its text, numbers checked against the field's range).
    Value Conform(const Value& value) const;
};

// Field names compare without regard to ASCII letter case.
bool SameFieldName(std::string_view a, std::string_view b);

} // namespace tillora
