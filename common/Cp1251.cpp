/*
 * Converts between Windows-1251 bytes and UTF-8 text and judges which of the two a text is in.
 * Bytes below 0x80 stand for themselves, and 0xC0 to 0xFF stand for the contiguous run U+0410 to
 * U+044F. Bytes 0x80 to 0xBF go through a 64-entry table, and FromUnicode inverts the same three
 * ranges. One strict UTF-8 decoder, NextUtf8, serves validation, conversion back, the search for
 * the first unmappable character and the guess. GuessEncoding keeps the offsets of up to five
 * stray bytes, which ReportStrayBytes turns into a message and the line of the first one.
 */
#include "common/Cp1251.h"

#include <array>

namespace cp1251 {
namespace {

// The character for each byte from 0x80 to 0xBF, at index byte - 0x80. ToUnicode reads it and
// FromUnicode searches it.
constexpr std::array<char16_t, 64> kHigh80 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

// Writes cp as one to four bytes, chosen by its range; U+0410 becomes D0 90.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 character at text[pos]; advances pos. Nothing on bad input.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& pos) {
    // text[pos] must exist. On failure pos stays where it was, so callers can report or skip the
    // byte at their start.
    const auto lead = static_cast<unsigned char>(text[pos]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // The last continuation byte sits at pos + extra, so a sequence cut off by the end of the text
    // fails.
    if (pos + extra >= text.size())
        return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        const auto c = static_cast<unsigned char>(text[pos + i]);
        if ((c & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest value each length may carry rejects overlong forms: C0 80 decodes to 0, which
    // is below 0x80, and fails. Values past U+10FFFF and surrogates fail too.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    pos += extra + 1;
    return cp;
}

} // namespace

// Every byte maps to a character: ASCII to itself, 0xC0 to U+0410 through 0xFF to U+044F, and the
// rest through the table.
char32_t ToUnicode(unsigned char byte) {
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return 0x0410 + (byte - 0xC0);
    return kHigh80[byte - 0x80];
}

// Inverts ToUnicode's three ranges, and any other code point gives nothing. The table part is a
// linear search of 64 entries.
std::optional<unsigned char> FromUnicode(char32_t cp) {
    if (cp < 0x80)
        return static_cast<unsigned char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
    for (std::size_t i = 0; i < kHigh80.size(); ++i) {
        if (kHigh80[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::string ToUtf8(std::string_view text) {
    std::string out;
    // Two bytes per input byte fits a Cyrillic letter, and the string grows past that when needed.
    out.reserve(text.size() * 2);
    for (char c : text)
        AppendUtf8(out, ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

// Empty text counts as UTF-8.
bool IsUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();)
        if (!NextUtf8(text, pos))
            return false;
    return true;
}

// All or nothing: the first character that does not decode or has no byte gives nothing. The
// output never outgrows the input, since each character of one or more bytes gives exactly one
// byte.
std::optional<std::string> FromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto cp = NextUtf8(utf8, pos);
        if (!cp)
            return std::nullopt;
        const auto byte = FromUnicode(*cp);
        if (!byte)
            return std::nullopt;
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

// Uses the same two tests as FromUtf8, so it gives nothing exactly when FromUtf8 succeeds.
// Otherwise it gives the single byte that does not decode, or all bytes of the character that has
// no byte.
std::optional<std::string> FirstUnmappable(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const auto cp = NextUtf8(utf8, pos);
        if (!cp)
            return std::string(utf8.substr(start, 1));
        if (!FromUnicode(*cp))
            return std::string(utf8.substr(start, pos - start));
    }
    return std::nullopt;
}

namespace {

// Characters that UTF-8 text hardly ever holds but the bytes of a Windows-1251
// text give when they happen to pair into UTF-8 ("Я№" is DF B9, U+07F9): C1
// controls, phonetic signs and combining marks, and the scripts from Syriac
// to NKo.
bool Unlikely(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F && cp != 0x98) || (cp >= 0x250 && cp <= 0x36F) ||
           (cp >= 0x700 && cp <= 0x7FF);
}

} // namespace

// ASCII bytes are skipped and each decodable character is counted. Each byte that does not decode
// counts as stray and the scan resumes at the next byte; the first five stray offsets are kept.
EncodingGuess GuessEncoding(std::string_view text) {
    constexpr std::size_t kListed = 5;
    EncodingGuess guess;
    std::size_t characters = 0; // beyond ASCII
    std::size_t unlikely = 0;
    std::size_t stray = 0; // bytes that are no UTF-8
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        if (const auto cp = NextUtf8(text, pos)) {
            ++characters;
            unlikely += Unlikely(*cp) ? 1 : 0;
            continue;
        }
        if (++stray <= kListed)
            guess.StrayBytes.push_back(start);
        pos = start + 1;
    }
    // A verdict needs at least one character and no unlikely one; otherwise Reading keeps its
    // default. With 10 characters and 1 stray byte it is Utf8WithStrayBytes, and with 2 characters
    // and 3 stray bytes it is Cp1251.
    if (characters > 0 && unlikely == 0)
        guess.Reading = stray == 0           ? EncodingGuess::Is::Utf8
                        : characters > stray ? EncodingGuess::Is::Utf8WithStrayBytes
                                             : EncodingGuess::Is::Cp1251;
    // Offsets are kept only for Utf8WithStrayBytes, the verdict that ReportStrayBytes words.
    if (guess.Reading != EncodingGuess::Is::Utf8WithStrayBytes)
        guess.StrayBytes.clear();
    return guess;
}

// Counts lines in one pass up to each stray offset, which GuessEncoding recorded in rising order.
// A lone \r or \n ends a line, and \r\n counts once.
StrayBytesReport ReportStrayBytes(std::string_view text, const EncodingGuess& guess) {
    std::vector<int> lines;
    int line = 1;
    std::size_t counted = 0; // the bytes before `counted` are in `line`'s count
    for (std::size_t offset : guess.StrayBytes) {
        for (; counted < offset; ++counted)
            if (text[counted] == '\n' || (text[counted] == '\r' && (counted + 1 == text.size() ||
                                                                    text[counted + 1] != '\n')))
                ++line;
        // A line is listed once, even when it holds several of the offsets.
        if (lines.empty() || lines.back() != line)
            lines.push_back(line);
    }
    // No offsets, as after any verdict but Utf8WithStrayBytes, give an empty report.
    if (lines.empty())
        return {};
    std::string others;
    for (std::size_t i = 1; i < lines.size(); ++i)
        others += (i == 1 ? " (more on line " : ", ") + std::to_string(lines[i]);
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(text[guess.StrayBytes.front()]);
    // The message names the first stray byte in hex, with 0xE9 written as "E9", and the report
    // carries that byte's line.
    return {std::string("The file is UTF-8 but for the byte 0x") + kHex[byte >> 4] +
                kHex[byte & 0xF] + ", which is no UTF-8" + (others.empty() ? "" : others + ")") +
                ": save it as UTF-8 throughout.",
            lines.front()};
}

} // namespace cp1251
