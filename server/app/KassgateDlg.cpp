/*
 * Runs the server's dialog. The fields show the start values; Start copies them through
 * TakeOverFields into member values and from there into a ServerSettings for the runner, while
 * Stop and the destructor stop it. Messages from the runner and from refused fields go to
 * ShowMessage, which calls a sink when one is set and shows a warning box otherwise. The runner's
 * log lines go to a pane keeping the newest 1000. Settings with no field, such as the listen
 * address, allow list and log path, come unchanged from the initial values.
 */
#include "server/app/KassgateDlg.h"

#include "server/app/AboutDlg.h"
#include "server/app/BaudRates.h"
#include "server/app/PortCommands.h"

#include "common/Cp1251.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace kassgate {

namespace {
// The pane keeps the newest lines only; the log file keeps them all.
constexpr int kLogPaneLines = 1000;
} // namespace

CKassgateDlg::CKassgateDlg(const ServerSettings& initial, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      serverPort_(initial.tcpPort), serialPort_(initial.serialPort),
      baudIndex_(IndexFromBaud(initial.baud) >= 0 ? IndexFromBaud(initial.baud)
                                                  : kDefaultBaudIndex),
      password_(initial.password), fixed_(initial) {
    setWindowTitle(tr("Kassgate"));

    serverPortEdit_ = new QLineEdit(QString::number(serverPort_), this);
    // Digits only and at most five of them; the port range is judged by ParseTcpPort in
    // TakeOverFields.
    serverPortEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    serverPortEdit_->setMaxLength(5);
    // The machine's ports, or a number or a device path such as /dev/ttyUSB0 typed.
    serialPortCombo_ = new QComboBox(this);
    serialPortCombo_->setEditable(true);
    // NoInsert keeps typed paths out of the list; the typed text is read through currentText().
    serialPortCombo_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& device : SerialPortDevices())
        serialPortCombo_->addItem(QString::fromStdString(device));
    serialPortCombo_->setCurrentText(QString::fromStdString(serialPort_));
    baudCombo_ = new QComboBox(this);
    for (const std::uint32_t rate : kBaudRates)
        baudCombo_->addItem(QString::number(rate));
    baudCombo_->setCurrentIndex(baudIndex_);
    // password_ holds CP1251 bytes, which are shown here converted to UTF-8.
    passwordEdit_ = new QLineEdit(QString::fromStdString(cp1251::ToUtf8(password_)), this);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setPlaceholderText(tr("none"));
    logPane_ = new QPlainTextEdit(this);
    logPane_->setReadOnly(true);
    logPane_->setMaximumBlockCount(kLogPaneLines);
    logPane_->setLineWrapMode(QPlainTextEdit::NoWrap);
    logPane_->setMinimumSize(logPane_->fontMetrics().averageCharWidth() * 90,
                             logPane_->fontMetrics().lineSpacing() * 8);
    // Each runner log line is appended to the pane; setMaximumBlockCount drops the oldest beyond
    // 1000.
    runner_.Log().AddSink([this](const QString& line) { logPane_->appendPlainText(line); });

    startButton_ = new QPushButton(tr("&Start"), this);
    stopButton_ = new QPushButton(tr("S&top"), this);
    exitButton_ = new QPushButton(tr("E&xit"), this);
    exitButton_->setDefault(true);
    connect(startButton_, &QPushButton::clicked, this, &CKassgateDlg::OnStart);
    connect(stopButton_, &QPushButton::clicked, this, &CKassgateDlg::OnStop);
    connect(exitButton_, &QPushButton::clicked, this, &CKassgateDlg::OnExit);

    auto* fields = new QGridLayout;
    // QT_TR_NOOP only marks the captions for extraction; tr(caption) below translates them at run
    // time, and setBuddy moves each & mnemonic to its field.
    const std::pair<const char*, QWidget*> rows[] = {
        {QT_TR_NOOP("ECR Server IP &Port:"), serverPortEdit_},
        {QT_TR_NOOP("QX700 Se&rial Port:"), serialPortCombo_},
        {QT_TR_NOOP("QX700 &Baud Rate:"), baudCombo_},
        {QT_TR_NOOP("Pass&word:"), passwordEdit_},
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
    auto* logLabel = new QLabel(tr("&Log:"), this);
    logLabel->setBuddy(logPane_);
    layout->addWidget(logLabel);
    layout->addWidget(logPane_);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Desktops on Linux give an application no window menu of its own to
    // extend: About is in the dialog's Help menu and its context menu.
    auto* about = new QAction(tr("&About Kassgate..."), this);
    connect(about, &QAction::triggered, this, &CKassgateDlg::OnAbout);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* menus = new QMenuBar(this);
    menus->setObjectName("menuBar");
    menus->addMenu(tr("&Help"))->addAction(about);
    layout->setMenuBar(menus);

    // Runner messages, e.g. a failed start, go through ShowMessage like refused fields.
    runner_.SetMessageHandler([this](const QString& message) { ShowMessage(message); });
    // Start enabled and Stop disabled until the runner runs.
    UpdateButtons();
}

CKassgateDlg::~CKassgateDlg() {
    runner_.Stop();
}

QLineEdit* CKassgateDlg::SerialPortEdit() const {
    // The combo box is made editable in the constructor, so it has a line edit.
    return serialPortCombo_->lineEdit();
}

void CKassgateDlg::SetMessageSink(MessageSink sink) {
    // With a sink set, ShowMessage calls only the sink and opens no modal box.
    sink_ = std::move(sink);
}

void CKassgateDlg::OnStart() {
    // A refused field keeps the server stopped: it would otherwise start with
    // values other than the ones shown.
    if (TakeOverFields()) {
        ServerSettings settings = fixed_;
        settings.tcpPort = static_cast<quint16>(serverPort_);
        settings.serialPort = serialPort_;
        settings.baud = BaudFromIndex(baudIndex_);
        settings.password = password_;
        // UpdateButtons below reads IsRunning, so a failed start leaves Start enabled.
        runner_.Start(settings);
    }
    UpdateButtons();
}

void CKassgateDlg::OnStop() {
    runner_.Stop();
    UpdateButtons();
}

void CKassgateDlg::OnExit() {
    // Exit stays open when a field is refused; accept() ends exec().
    if (TakeOverFields())
        accept();
}

void CKassgateDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

bool CKassgateDlg::TakeOverFields() {
    // Fields are checked in order and the first refused one stops the rest, but members taken
    // before it stay updated: a good port is kept while a bad serial port is refused. The port is
    // tested first as a number, then for the TCP port range, so each failure gets its own message.
    const auto number = ParseUnsigned(serverPortEdit_->text());
    if (!number) {
        Refuse(serverPortEdit_, SettingsTexts::tr(kEnterPositiveInteger));
        return false;
    }
    if (!ParseTcpPort(serverPortEdit_->text())) {
        Refuse(serverPortEdit_, SettingsTexts::tr(kEnterTcpPort));
        return false;
    }
    serverPort_ = *number;

    const auto serial = ParseSerialPort(serialPortCombo_->currentText());
    if (!serial) {
        Refuse(serialPortCombo_, SettingsTexts::tr(kEnterPositiveInteger));
        return false;
    }
    serialPort_ = *serial;

    // Needs no check, since the combo box offers only kBaudRates.
    baudIndex_ = baudCombo_->currentIndex();

    const auto password = ParsePassword(passwordEdit_->text());
    if (!password) {
        Refuse(passwordEdit_, SettingsTexts::tr(kPasswordNotCp1251));
        return false;
    }
    password_ = *password;
    return true;
}

void CKassgateDlg::Refuse(QWidget* field, const QString& message) {
    ShowMessage(message);
    field->setFocus();
    // Selecting the refused text lets the user type over it; for the editable combo box its line
    // edit is selected.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void CKassgateDlg::UpdateButtons() {
    const bool running = runner_.IsRunning();
    startButton_->setEnabled(!running);
    stopButton_->setEnabled(running);
}

void CKassgateDlg::ShowMessage(const QString& message) {
    // A set sink takes the message in place of the modal box.
    if (sink_) {
        sink_(message);
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("Kassgate"), message, QMessageBox::Ok, this);
    box.exec();
}

} // namespace kassgate
