/*
 * Turns a message box request into a modal QMessageBox and maps the pressed Qt button back to the
 * request's result codes. IconOf picks the icon from the request's kind, and ShowMessageBox sets
 * caption, text and buttons before running the dialog.
 */
#include "tool/gui/MessageBoxes.h"

#include <QMessageBox>

namespace tillora {

namespace {

// The kind is cast to MsgBoxIcon; MsgIcon::None and any unlisted value fall through to NoIcon.
QMessageBox::Icon IconOf(int kind) {
    switch (MsgBoxIcon(kind)) {
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int ShowMessageBox(QWidget* parent, const MsgBoxRequest& request, const std::string& appTitle) {
    // The texts break lines with CR LF; a label wants LF alone.
    QString text = QString::fromStdString(request.Text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(IconOf(request.Kind), QString::fromStdString(MsgBoxCaption(request, appTitle)),
                    text, QMessageBox::NoButton, parent);
    // Only the low four bits of Buttons pick the button set. Anything other than Yes/No or
    // Save/Discard/Cancel gets a single OK button.
    if ((request.Buttons & 0xF) == kMbYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton((request.ExtraFlags & kMbDefButton2) != 0 ? QMessageBox::No
                                                                       : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        // Escape answers No, so every result other than Yes maps to kIdNo.
        return box.exec() == QMessageBox::Yes ? kIdYes : kIdNo;
    }
    if ((request.Buttons & 0xF) == kMbSaveDiscardCancel) {
        box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
        // Save maps to kIdYes and Discard to kIdNo. Cancel, Escape or any other result ends as
        // kIdCancel.
        switch (box.exec()) {
        case QMessageBox::Save:
            return kIdYes;
        case QMessageBox::Discard:
            return kIdNo;
        default:
            return kIdCancel;
        }
    }
    // The OK box returns kIdOk however it is closed.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return kIdOk;
}

} // namespace tillora
