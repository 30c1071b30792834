/*
 * Builds the about dialog in code. It shows the icon at 48 by 48 pixels beside the title in bold,
 * with a centred default OK button that accepts the dialog.
 */
#include "tool/gui/AboutBox.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tillora {

TAboutBox::TAboutBox(const QString& appTitle, const QIcon& icon, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Img = new QLabel(this);
    Img->setObjectName("Img");
    Img->setPixmap(icon.pixmap(48, 48));
    ProdName = new QLabel(appTitle, this);
    ProdName->setObjectName("ProdName");
    QFont font = ProdName->font();
    font.setBold(true);
    ProdName->setFont(font);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(Img);
    top->addSpacing(12);
    top->addWidget(ProdName, 1);
    auto* buttons = new QHBoxLayout;
    // Stretches on both sides keep the button centred.
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // The fixed-size constraint sizes the dialog exactly to its layout and stops the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace tillora
