/*
 * Makes Qt's default locale the C locale and formats dates and times by fixed patterns. For
 * example, day 5 of month 3 of year 987 gives "05.03.0987".
 */
#include "tool/shell/LocaleSettings.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <fmt/format.h>

namespace tillora {

void ApplyLocaleSettings() {
    QLocale::setDefault(QLocale::c());
}

std::string FormatDate(const QDate& date) {
    if (!date.isValid())
        return {};
    return fmt::format("{:02}.{:02}.{:04}", date.day(), date.month(), date.year());
}

std::string FormatTime(const QTime& time) {
    if (!time.isValid())
        return {};
    return fmt::format("{:02}:{:02}:{:02}", time.hour(), time.minute(), time.second());
}

} // namespace tillora
