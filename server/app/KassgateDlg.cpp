#include "server/app/KassgateDlg.h"

#include "server/app/AboutDlg.h"
#include "server/app/BaudRates.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace kassgate {

CKassgateDlg::CKassgateDlg(const ServerSettings& initial, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      serverPort_(initial.tcpPort), serialPort_(initial.serialPort),
      baudIndex_(IndexFromBaud(initial.baud) >= 0 ? IndexFromBaud(initial.baud)
                                                  : kDefaultBaudIndex),
      listen_(initial.listen) {
    setWindowTitle(tr("Kassgate"));

    serverPortEdit_ = new QLineEdit(QString::number(serverPort_), this);
    serverPortEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    serverPortEdit_->setMaxLength(5);
    // A number, or a device path such as /dev/ttyUSB0.
    serialPortEdit_ = new QLineEdit(QString::fromStdString(serialPort_), this);
    baudCombo_ = new QComboBox(this);
    for (const std::uint32_t rate : kBaudRates)
        baudCombo_->addItem(QString::number(rate));
    baudCombo_->setCurrentIndex(baudIndex_);

    startButton_ = new QPushButton(tr("&Start"), this);
    stopButton_ = new QPushButton(tr("S&top"), this);
    exitButton_ = new QPushButton(tr("E&xit"), this);
    exitButton_->setDefault(true);
    connect(startButton_, &QPushButton::clicked, this, &CKassgateDlg::OnStart);
    connect(stopButton_, &QPushButton::clicked, this, &CKassgateDlg::OnStop);
    connect(exitButton_, &QPushButton::clicked, this, &CKassgateDlg::OnExit);

    auto* fields = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {
        {"ECR Server IP &Port:", serverPortEdit_},
        {"QX700 Se&rial Port:", serialPortEdit_},
        {"QX700 &Baud Rate:", baudCombo_},
    };
    int row = 0;
    for (const auto& [caption, field] : rows) {
        auto* label = new QLabel(tr(caption), this);
        label->setBuddy(field);
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
        ++row;
    }
    fields->setColumnMinimumWidth(1, 120);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startButton_);
    buttons->addWidget(stopButton_);
    buttons->addStretch(1);
    buttons->addWidget(exitButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Desktops on Linux give an application no window menu of its own to extend.
    auto* about = new QAction(tr("&About Kassgate..."), this);
    connect(about, &QAction::triggered, this, &CKassgateDlg::OnAbout);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    runner_.SetMessageHandler([this](const QString& message) { ShowMessage(message); });
    UpdateButtons();
}

CKassgateDlg::~CKassgateDlg() {
    runner_.Stop();
}

void CKassgateDlg::SetMessageSink(MessageSink sink) {
    sink_ = std::move(sink);
}

void CKassgateDlg::OnStart() {
    // A refused field keeps the server stopped: it would otherwise start with
    // values other than the ones shown.
    if (TakeOverFields()) {
        ServerSettings settings;
        settings.tcpPort = static_cast<quint16>(serverPort_);
        settings.serialPort = serialPort_;
        settings.baud = BaudFromIndex(baudIndex_);
        settings.listen = listen_;
        runner_.Start(settings);
    }
    UpdateButtons();
}

void CKassgateDlg::OnStop() {
    runner_.Stop();
    UpdateButtons();
}

void CKassgateDlg::OnExit() {
    if (TakeOverFields())
        accept();
}

void CKassgateDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

bool CKassgateDlg::TakeOverFields() {
    const auto number = ParseUnsigned(serverPortEdit_->text());
    if (!number) {
        Refuse(serverPortEdit_, kEnterPositiveInteger);
        return false;
    }
    if (!ParseTcpPort(serverPortEdit_->text())) {
        Refuse(serverPortEdit_, kEnterTcpPort);
        return false;
    }
    serverPort_ = *number;

    const auto serial = ParseSerialPort(serialPortEdit_->text());
    if (!serial) {
        Refuse(serialPortEdit_, kEnterPositiveInteger);
        return false;
    }
    serialPort_ = *serial;

    baudIndex_ = baudCombo_->currentIndex();
    return true;
}

void CKassgateDlg::Refuse(QLineEdit* field, const char* message) {
    ShowMessage(tr(message));
    field->setFocus();
    field->selectAll();
}

void CKassgateDlg::UpdateButtons() {
    const bool running = runner_.IsRunning();
    startButton_->setEnabled(!running);
    stopButton_->setEnabled(running);
}

void CKassgateDlg::ShowMessage(const QString& message) {
    if (sink_) {
        sink_(message);
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Kassgate"), message, QMessageBox::Ok, this);
    box.exec();
}

} // namespace kassgate
