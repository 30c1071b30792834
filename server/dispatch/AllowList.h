#pragma once
// The addresses the server takes connections from: single addresses and CIDR
// ranges, IPv4 and IPv6. An empty list takes every address.
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace kassgate {

class AllowList {
public:
    // "192.168.1.0/24,10.0.0.5,::1,fd00::/8": items separated by commas or blanks.
    // Nothing when an item is not an address or a range; error tells which.
    static std::optional<AllowList> Parse(const QString& text, QString* error = nullptr);

    bool IsEmpty() const { return ranges_.isEmpty(); }
    // An IPv4 client that reaches an IPv6 socket (::ffff:a.b.c.d) counts as IPv4.
    bool Allows(const QHostAddress& address) const;

private:
    QList<QPair<QHostAddress, int>> ranges_;
};

// The address as the log and the list see it: an IPv4-mapped IPv6 address as IPv4.
QHostAddress PlainAddress(const QHostAddress& address);

} // namespace kassgate
