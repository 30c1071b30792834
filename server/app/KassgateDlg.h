#pragma once
// The server's window: TCP port, serial port, baud rate; Start, Stop and Exit.
#include "server/app/ServerRunner.h"
#include "server/app/ServerSettings.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kassgate {

class CKassgateDlg : public QDialog {
    Q_OBJECT
public:
    using MessageSink = std::function<void(const QString&)>;

    // The fields start with the initial values; the listen address has no field.
    explicit CKassgateDlg(const ServerSettings& initial = {}, QWidget* parent = nullptr);
    ~CKassgateDlg() override;

    // Where the dialog's messages go; by default a modal message box with OK.
    void SetMessageSink(MessageSink sink);

    bool IsRunning() const { return runner_.IsRunning(); }
    quint16 ServerPort() const { return runner_.ServerPort(); }

    QLineEdit* ServerPortEdit() const { return serverPortEdit_; }
    QLineEdit* SerialPortEdit() const { return serialPortEdit_; }
    QComboBox* BaudCombo() const { return baudCombo_; }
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
    void Refuse(QLineEdit* field, const char* message);
    void UpdateButtons();
    void ShowMessage(const QString& message);

    // The members the fields are taken into.
    std::uint32_t serverPort_;
    std::string serialPort_;
    int baudIndex_;
    QHostAddress listen_;

    QLineEdit* serverPortEdit_;
    QLineEdit* serialPortEdit_;
    QComboBox* baudCombo_;
    QPushButton* startButton_;
    QPushButton* stopButton_;
    QPushButton* exitButton_;

    MessageSink sink_;
    ServerRunner runner_;
};

} // namespace kassgate
