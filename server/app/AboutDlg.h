#pragma once
// The about box: the program's icon, its name and version, OK.
#include <QDialog>

namespace kassgate {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace kassgate
