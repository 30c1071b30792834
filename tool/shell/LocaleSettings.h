#pragma once
// The tool's number, date and time formats. They do not depend on the system's
// regional settings: money goes through tillora::Fixed, which always uses ".",
// dates and times through the functions below, and ApplyLocaleSettings makes
// Qt's own number formatting (QLocale(), the views' default delegates) use the
// C locale, whose decimal point is "." and which has no group separators.
// The process locale (setlocale) is left alone.
#include <string>

class QDate;
class QTime;

namespace tillora {

// Run once at start, after the pages are built.
void ApplyLocaleSettings();

// "dd.mm.yyyy"; empty for an invalid date.
std::string FormatDate(const QDate& date);

// "hh:mm:ss" (24 hours); empty for an invalid time.
std::string FormatTime(const QTime& time);

} // namespace tillora
