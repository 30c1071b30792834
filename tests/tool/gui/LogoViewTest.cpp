// The logo page in the window: its picture in the grid's place, shown dot
// for dot as it will print, following every load; the read that cannot be
// chosen; a file that is no picture shown as an error, leaving no picture.
#include "tool/gui/LogoView.h"
#include "tests/support/LogoPictures.h"
#include "tests/support/ScriptedHost.h"
#include "tool/catalog/PageCatalog.h"
#include "tool/gui/PageViewFactory.h"
#include "tool/pages/PageSetup.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace tillora;

namespace {

struct Fixture {
    Fixture() : page(host, PageNamed("logo")) {
        SetupPage(page, ModelList[0], 2);
        view.reset(CreatePageView(
            page, TPageView::Services{[this](const std::string& m) { errors.push_back(m); },
                                      [](const std::string&) { return true; }}));
        // The view is 700 by 500 pixels, and the test that checks the tool bars needs room for
        // every button at a comparable size.
        view->resize(700, 500);
        // logo stays null if the view's body is not a TLogoView, so the first test checks it
        // before using it.
        logo = qobject_cast<TLogoView*>(view->Body());
    }

    // The picture is written into the temporary folder, and its path is returned. The tests put
    // that path in host.Files before triggering the load button.
    std::string Save(const QImage& picture, const char* name, const char* format) {
        const std::string path = dir.filePath(name).toStdString();
        test::SavePicture(picture, path, format);
        return path;
    }

    QAction* Action(const char* name) const { return view->findChild<QAction*>(name); }

    // Converting to RGB32 makes pixel() return plain qRgb values, so they can be compared with
    // black and white directly.
    QImage Shown() const {
        return logo->Img()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir;
    test::ScriptedHost host;
    TfrmFrameLogo_QX_700_Plus page;
    std::unique_ptr<TPageView> view;
    TLogoView* logo = nullptr;
    std::vector<std::string> errors;
};

} // namespace

class LogoViewTest : public QObject {
    Q_OBJECT
private slots:
    void showsThePictureAsItPrints();
    void readCannotBeChosen();
    void aFileThatIsNoPictureLeavesNone();
};

void LogoViewTest::showsThePictureAsItPrints() {
    Fixture f;
    QVERIFY(f.logo != nullptr);
    f.view->show();
    // Before anything is loaded, neither DBG nor the picture is visible.
    QVERIFY(!f.view->DBG()->isVisible());
    QVERIFY(!f.logo->Img()->isVisible());

    // Grey, not black and white: the dots shown are the ones that print.
    QImage picture(200, 50, QImage::Format_RGB32);
    // A mid grey fill is used so that the test checks the page's own Prints() for every dot, and
    // not the raw colours of the file.
    picture.fill(qRgb(100, 100, 100));
    f.host.Files = {f.Save(picture, "grey.png", "png")};
    f.Action("ToolButton7")->trigger();
    QVERIFY(f.errors.empty());
    QVERIFY(f.logo->Img()->isVisible());
    const QImage shown = f.Shown();
    // A 200 by 50 picture is padded to kLogoWidth by kLogoMinHeight. Dots at x of 200 or more, or
    // y of 50 or more, must not print.
    QCOMPARE(shown.size(), QSize(kLogoWidth, kLogoMinHeight));
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const bool dot = f.page.Img().Prints(x, y);
            QCOMPARE(shown.pixel(x, y), dot ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            if (x >= 200 || y >= 50)
                QVERIFY2(!dot, "the padding is white");
        }
    // The size line gives the file's own size, not the padded size.
    QVERIFY(f.logo->SizeLine()->text().contains("200 x 50"));

    // Another file replaces the picture.
    f.host.Files = {f.Save(test::BlackWhitePicture(500, 400, test::Staircase), "big.bmp", "bmp")};
    f.Action("ToolButton7")->trigger();
    // A 500 by 400 picture is shown at kLogoWidth by kLogoMaxHeight. The three samples below come
    // from the Staircase pattern: black at x 3 and white at x 4 on row 0, and black at x 7 on row
    // 1.
    QCOMPARE(f.Shown().size(), QSize(kLogoWidth, kLogoMaxHeight));
    QCOMPARE(f.Shown().pixel(3, 0), qRgb(0, 0, 0));
    QCOMPARE(f.Shown().pixel(4, 0), qRgb(255, 255, 255));
    QCOMPARE(f.Shown().pixel(7, 1), qRgb(0, 0, 0));
}

void LogoViewTest::readCannotBeChosen() {
    Fixture f;
    QAction* read = f.Action("acReadOperators");
    QVERIFY(read != nullptr);
    // The read command is in the page's popup menu but is disabled. The loop below checks that it
    // is on no tool bar.
    QVERIFY(!read->isEnabled());
    QVERIFY(f.view->PopupMenu()->actions().contains(read));
    for (QToolBar* bar : f.view->findChildren<QToolBar*>())
        QVERIFY(!bar->actions().contains(read));
    QVERIFY(f.Action("acWriteOperators")->isEnabled());
    QCOMPARE(f.Action("acWriteOperators")->toolTip(), QString("Write logo into ECR"));
}

void LogoViewTest::aFileThatIsNoPictureLeavesNone() {
    Fixture f;
    f.view->show();
    // A valid picture is loaded first, so the failed load below has a picture to take away.
    f.host.Files = {f.Save(test::BlackWhitePicture(50, 50, test::Staircase), "a.bmp", "bmp")};
    f.Action("ToolButton7")->trigger();
    QVERIFY(f.logo->Img()->isVisible());

    // This file has a .bmp name but holds only text.
    const QString text = f.dir.filePath("notes.bmp");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    f.host.Files = {text.toStdString()};
    f.Action("ToolButton7")->trigger();
    // There is exactly one error, it names the file, and the picture is hidden afterwards.
    QCOMPARE(f.errors.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(f.errors[0]).contains("notes.bmp"));
    QVERIFY(!f.logo->Img()->isVisible());

    // Writing now refuses: no picture.
    f.Action("acWriteOperators")->trigger();
    // The refusal arrives through the same error service, so it is the last recorded message.
    QCOMPARE(f.errors.back(), std::string("Моля заредете лого!"));
}

QTEST_MAIN(LogoViewTest)
#include "LogoViewTest.moc"
