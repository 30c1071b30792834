/*
 * Builds the server connection dialog: labelled fields for address, port and password, a spin box
 * for the link's time-out in seconds, and OK and Cancel, in a layout of fixed size. EditConnection
 * fills the fields through InitialConnectionEdits and runs the dialog modally. Only on OK does it
 * pass the typed texts and the PasswordChanged flag to AcceptConnectionEdits, which writes them
 * back into the caller's variables. The port field's validator decides whether OK is enabled and
 * whether lReason says why not.
 */
#include "tool/gui/ConCfg.h"

#include "tool/data/QtText.h"
#include "tool/shell/ServerCfg.h"
#include "tool/shell/Settings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tillora {

namespace {

// A label's text with its mnemonic on the first `key` of it.
QString WithMnemonic(std::string_view text, QChar key) {
    // The mnemonic marks the first occurrence of `key`, matched case-sensitively, and a text
    // without it comes back unmarked. A text "Port" with 'P' becomes "&Port", while one holding
    // only a lowercase "p" gets no mnemonic.
    QString label = Qs(text);
    const qsizetype at = label.indexOf(key);
    if (at >= 0)
        label.insert(at, QLatin1Char('&'));
    return label;
}

} // namespace

TfmConCfg::TfmConCfg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Qs(kConCfgCaption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Label1 = new QLabel(WithMnemonic(kServerIPLabel, 'A'), this);
    Label2 = new QLabel(WithMnemonic(kServerPortLabel, 'P'), this);
    Label3 = new QLabel(WithMnemonic(kPasswordLabel, 'w'), this);
    eIP = new QLineEdit(this);
    eIP->setObjectName("eIP");
    ePort = new QLineEdit(this);
    ePort->setObjectName("ePort");
    ePW = new QLineEdit(this);
    ePW->setObjectName("ePW");
    ePW->setEchoMode(QLineEdit::Password);
    lTimeout = new QLabel(QStringLiteral("&Time-out:"), this);
    eTimeout = new QSpinBox(this);
    eTimeout->setObjectName("eTimeout");
    eTimeout->setRange(1, kMaxLinkTimeout);
    eTimeout->setSuffix(QStringLiteral(" s"));
    eTimeout->setToolTip(
        QStringLiteral("How long the tool waits for the ECR server before it gives up"));
    // Each buddy makes the label's mnemonic move the focus to its field.
    Label1->setBuddy(eIP);
    Label2->setBuddy(ePort);
    Label3->setBuddy(ePW);
    lTimeout->setBuddy(eTimeout);
    // Any change to the password text sets PasswordChanged, including the change EditConnection
    // makes itself when it fills the field.
    connect(ePW, &QLineEdit::textChanged, this, [this] { ePWChange(); });

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName("btnCancel");
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A port outside 1..65535 is not taken for another one: OK waits for a real one.
    ePort->setValidator(new QIntValidator(1, 65535, ePort));
    ePort->setToolTip(QStringLiteral("The TCP port of the ECR server, 1 to 65535"));
    // Why OK waits, said under the fields, not only in a tooltip.
    lReason = new QLabel(this);
    lReason->setObjectName("lReason");
    lReason->setStyleSheet(QStringLiteral("color: #a00000;"));
    lReason->hide();
    // Runs on every edit. OK is enabled only while the text passes the 1..65535 validator, and the
    // note shows the rejected text. For example, "70000" or an empty field disables OK and shows
    // the note.
    connect(ePort, &QLineEdit::textChanged, this, [this] {
        const bool acceptable = ePort->hasAcceptableInput();
        btnOK->setEnabled(acceptable);
        lReason->setText(acceptable ? QString()
                                    : QStringLiteral("OK waits for a port from 1 to 65535; \"%1\" "
                                                     "is not one.")
                                          .arg(ePort->text()));
        lReason->setVisible(!acceptable);
    });

    auto* form = new QFormLayout;
    form->addRow(Label1, eIP);
    form->addRow(Label2, ePort);
    form->addRow(Label3, ePW);
    form->addRow(lTimeout, eTimeout);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lReason);
    layout->addLayout(buttons);
    // SetFixedSize gives the dialog its layout's size hint and keeps the user from resizing it.
    // The dialog still grows and shrinks as lReason is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    eIP->setMinimumWidth(150);
}

int TfmConCfg::EditConnection(std::string& ip, std::uint16_t& port, std::string& password,
                              int& linkTimeout) {
    // Set before the dialog runs, and the spin box clamps it into 1..kMaxLinkTimeout. The caller's
    // value is overwritten only when the dialog is accepted, so Cancel leaves it as it was.
    eTimeout->setValue(linkTimeout);
    const int result = EditConnection(ip, port, password);
    if (result == QDialog::Accepted)
        linkTimeout = eTimeout->value();
    return result;
}

int TfmConCfg::EditConnection(std::string& ip, std::uint16_t& port, std::string& password) {
    // The fields start from the texts InitialConnectionEdits gives, not from the raw arguments.
    const ConnectionEdits initial = InitialConnectionEdits(ip, port, password);
    eIP->setText(QString::fromStdString(initial.IP));
    ePort->setText(QString::fromStdString(initial.Port));
    ePW->setText(QString::fromStdString(initial.Password));
    // Reset after the fields are filled: setting ePW's text fires textChanged, which would
    // otherwise mark the password as changed before the user typed anything.
    PasswordChanged = false;
    const int result = exec();
    // On Cancel nothing is written back, and ip, port and password keep the caller's values.
    if (result == QDialog::Accepted) {
        const ConnectionEdits edits{eIP->text().toStdString(), ePort->text().toStdString(),
                                    ePW->text().toStdString()};
        AcceptConnectionEdits(edits, PasswordChanged, ip, port, password);
    }
    return result;
}

} // namespace tillora
