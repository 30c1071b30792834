#pragma once
// The about box: the application's icon and title, and OK.
#include <QDialog>

class QLabel;
class QPushButton;

namespace tillora {

class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    TAboutBox(const QString& appTitle, const QIcon& icon, QWidget* parent = nullptr);

    QLabel* Img = nullptr;
    QLabel* ProdName = nullptr;
    QPushButton* OKButton = nullptr;
};

} // namespace tillora
