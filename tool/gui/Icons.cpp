#include "tool/gui/Icons.h"

#include <QPainter>
#include <QPixmap>

namespace tillora {

namespace {

QPixmap Canvas(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap RegisterPixmap(int size) {
    QPixmap pixmap = Canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(40, 52, 70), 1.5));
    // Receipt coming out of the top.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(11, 2, 10, 10));
    p.drawLine(QPointF(13, 5), QPointF(19, 5));
    p.drawLine(QPointF(13, 8), QPointF(19, 8));
    // Body with a display and keys.
    p.setBrush(QColor(56, 112, 170));
    p.drawRoundedRect(QRectF(3, 11, 26, 18), 3, 3);
    p.setBrush(QColor(190, 230, 190));
    p.drawRect(QRectF(6, 14, 20, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(6.5 + col * 5, 21 + row * 3.5, 3.5, 2.2));
    return pixmap;
}

} // namespace

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64})
        icon.addPixmap(RegisterPixmap(size));
    return icon;
}

QIcon MenuIcon() {
    QPixmap pixmap = Canvas(18);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(50, 50, 50), 2));
    for (int y : {4, 9, 14})
        p.drawLine(3, y, 15, y);
    return QIcon(pixmap);
}

} // namespace tillora
