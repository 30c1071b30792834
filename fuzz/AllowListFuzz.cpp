// kassgate's --allow list as a technician types it: addresses and ranges,
// IPv4 and IPv6, separated by commas or blanks. A list that parses allows
// the addresses it names and nothing when it names nothing.
#include "fuzz/FuzzTarget.h"
#include "server/dispatch/AllowList.h"

#include <QRegularExpression>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const auto list = kassgate::AllowList::Parse(text, &error);
    if (!list) {
        if (error.isEmpty())
            std::abort(); // a refusal always says which item
        return 0;
    }
    // Every address the list names, and the first of every range, is allowed.
    for (const QString& item : text.split(QRegularExpression(QStringLiteral("[,\\s]+")),
                                          Qt::SkipEmptyParts)) {
        const QHostAddress address =
            item.contains(u'/') ? QHostAddress::parseSubnet(item).first : QHostAddress(item);
        if (!address.isNull() && !list->Allows(address))
            std::abort();
    }
    (void)list->Allows(QHostAddress(QHostAddress::LocalHostIPv6));
    return 0;
}
