/*
 * Parses an allow list into (network, prefix) ranges and tests client addresses against them. Both
 * the ranges and the client address pass through PlainAddress, so a range or client written as an
 * IPv4-mapped IPv6 address matches as plain IPv4.
 */
#include "server/dispatch/AllowList.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace kassgate {

std::optional<AllowList> AllowList::Parse(const QString& text, QString* error) {
    AllowList list;
    // Runs of commas and blanks split the items, and empty items are dropped, so "a,, b" gives two
    // items.
    static const QRegularExpression kSeparators(QStringLiteral("[,\\s]+"));
    for (const QString& item : text.split(kSeparators, Qt::SkipEmptyParts)) {
        QPair<QHostAddress, int> range;
        if (item.contains(u'/')) {
            range = QHostAddress::parseSubnet(item);
        } else {
            const QHostAddress address(item);
            // A single address becomes a full-length prefix; text that is not an address yields a
            // null address, which is refused below.
            const int bits = address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
            range = {address, bits};
        }
        if (range.first.isNull() || range.second < 0) {
            if (error)
                *error = QCoreApplication::translate("kassgate::AllowList",
                                                     "not an address or a range: %1")
                             .arg(item);
            return std::nullopt;
        }
        const QHostAddress plain = PlainAddress(range.first);
        if (plain.protocol() != range.first.protocol() && range.second >= 96)
            range = {plain, range.second - 96}; // ::ffff:a.b.c.d/120 is a.b.c.d/24
        list.ranges_.push_back(range);
    }
    return list;
}

bool AllowList::Allows(const QHostAddress& address) const {
    // An empty list takes every address.
    if (ranges_.isEmpty())
        return true;
    const QHostAddress plain = PlainAddress(address);
    for (const auto& [network, bits] : ranges_) {
        if (plain.isInSubnet(network, bits))
            return true;
    }
    return false;
}

QHostAddress PlainAddress(const QHostAddress& address) {
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    // Only ::ffff:a.b.c.d: Qt also takes "::" for the IPv4 address 0.0.0.0.
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    // Mapped form: ten zero bytes, then 0xff 0xff, then the four IPv4 bytes.
    for (int i = 0; i < 10; ++i)
        if (bytes[i] != 0)
            return address;
    if (bytes[10] != 0xff || bytes[11] != 0xff)
        return address;
    return QHostAddress(address.toIPv4Address());
}

} // namespace kassgate
