/*
 * Turns the user's texts for a server start into values, each parser returning nothing on bad
 * input, and formats a listen endpoint for the log.
 */
#include "server/app/ServerSettings.h"

#include "common/Cp1251.h"

#include <limits>

namespace kassgate {

std::optional<std::uint32_t> ParseUnsigned(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Digits only: this refuses the signs that toULongLong accepts, so "-1" and "+5" give nothing,
    // while " 42 " gives 42.
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok);
    // "4294967296" parses, but it is past 32 bits, so it is refused.
    if (!ok || value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<quint16> ParseTcpPort(const QString& text) {
    const auto value = ParseUnsigned(text);
    // Refuses 0 and anything above 65535, such as 65536.
    if (!value || *value == 0 || *value > 65535)
        return std::nullopt;
    return static_cast<quint16>(*value);
}

std::optional<std::string> ParseSerialPort(const QString& text) {
    if (const auto number = ParseUnsigned(text))
        return std::to_string(*number);
    // A path is kept untrimmed and must be absolute; a lone "/" is refused.
    if (text.startsWith(u'/') && text.size() > 1)
        return text.toStdString();
    return std::nullopt;
}

std::optional<std::string> ParsePassword(const QString& text) {
    return cp1251::FromUtf8(text.toStdString());
}

QString EndpointText(const QHostAddress& address, quint16 port) {
    QString host;
    // Both wildcard addresses print as "*"; any other IPv6 address is bracketed, so the port's
    // colon stays distinct.
    if (address == QHostAddress(QHostAddress::Any) ||
        address == QHostAddress(QHostAddress::AnyIPv6))
        host = QStringLiteral("*");
    else if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + address.toString() + QLatin1Char(']');
    else
        host = address.toString();
    return host + QLatin1Char(':') + QString::number(port);
}

} // namespace kassgate
