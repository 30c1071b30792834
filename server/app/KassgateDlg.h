#pragma once
// The server's window: TCP port, serial port, baud rate, password; Start, Stop and
// Exit; the log of the line below.
#include "server/app/ServerRunner.h"
#include "server/app/ServerSettings.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kassgate {

class CKassgateDlg : public QDialog {
    Q_OBJECT
public:
    using MessageSink = std::function<void(const QString&)>;

    // The fields start with the initial values; the listen address, the allow list
    // and the log file have no field.
    explicit CKassgateDlg(const ServerSettings& initial = {}, QWidget* parent = nullptr);
    ~CKassgateDlg() override;

    // Where the dialog's messages go; by default a modal message box with OK.
    void SetMessageSink(MessageSink sink);

    bool IsRunning() const { return runner_.IsRunning(); }
    quint16 ServerPort() const { return runner_.ServerPort(); }

    QLineEdit* ServerPortEdit() const { return serverPortEdit_; }
    // The serial port: the machine's ports to choose from, or a number or path typed.
    QComboBox* SerialPortCombo() const { return serialPortCombo_; }
    QLineEdit* SerialPortEdit() const;
    QComboBox* BaudCombo() const { return baudCombo_; }
    QLineEdit* PasswordEdit() const { return passwordEdit_; }
    QPlainTextEdit* LogPane() const { return logPane_; }
    QPushButton* StartButton() const { return startButton_; }
    QPushButton* StopButton() const { return stopButton_; }
    QPushButton* ExitButton() const { return exitButton_; }

public slots:
    void OnStart();
    void OnStop();
    void OnExit();
    void OnAbout();

private:
    // Takes the fields into the members in their order; at the first bad field it
    // shows why, puts the focus there and returns false, that field and the ones
    // after it keeping their previous values.
    bool TakeOverFields();
    void Refuse(QWidget* field, const QString& message);
    void UpdateButtons();
    void ShowMessage(const QString& message);

    // The members the fields are taken into.
    std::uint32_t serverPort_;
    std::string serialPort_;
    int baudIndex_;
    std::string password_;
    ServerSettings fixed_; // the values without a field

    QLineEdit* serverPortEdit_;
    QComboBox* serialPortCombo_;
    QComboBox* baudCombo_;
    QLineEdit* passwordEdit_;
    QPlainTextEdit* logPane_;
    QPushButton* startButton_;
    QPushButton* stopButton_;
    QPushButton* exitButton_;

    MessageSink sink_;
    ServerRunner runner_;
};

} // namespace kassgate
