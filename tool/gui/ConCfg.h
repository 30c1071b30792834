#pragma once
// The server connection dialog: address, port, password and how long the
// link waits for the server.
#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tillora {

class TfmConCfg final : public QDialog {
    Q_OBJECT
public:
    explicit TfmConCfg(QWidget* parent = nullptr);

    // Shows the dialog over the given values and takes the edits on OK; the
    // stored password is never shown. Returns the dialog's result.
    int EditConnection(std::string& ip, std::uint16_t& port, std::string& password);
    // The same with the link's deadline in seconds.
    int EditConnection(std::string& ip, std::uint16_t& port, std::string& password,
                       int& linkTimeout);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* eIP = nullptr;
    QLineEdit* ePort = nullptr;
    QLineEdit* ePW = nullptr;
    QLabel* lTimeout = nullptr;
    QSpinBox* eTimeout = nullptr;
    QLabel* lReason = nullptr; // why OK is greyed out
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    bool PasswordChanged = false;

private:
    void ePWChange() { PasswordChanged = true; }
};

} // namespace tillora
