// Writes PNG screenshots for people to look at; asserts nothing about pixels.
#include <gtest/gtest.h>

#include "OstrikKestrana/controls/CGenLinkButtons.h"
#include "OstrikKestrana/controls/CGenericListCtrl.h"
#include "OstrikKestrana/controls/ApplicationLooks.h"
#include "OstrikKestrana/shell/CAboutDlg.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "OstrikKestrana/shell/HelpWindow.h"
#include "support/BuiltPrograms.h"
#include "support/TestFiles.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/ScopedConfigHome.h"
#include "support/gui/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace ok::console {
namespace {

// Each test builds real widgets or reads an image, renders the result to a QImage and saves it as
// a picture, so a failure means that a menu was not found or a file could not be saved. The
// fixture sets the fonts and fills in the program folder and data root first, because the frames
// and the about box are constructed from those services. Single windows go through Screenshot; the
// looks, animation frames and menus are painted onto one white sheet for comparison and saved
// under ScreenshotPath.
QString ProgramDir() { return ok::test::BuiltProgramFolder(); }

using ok::test::Screenshot;
using ok::test::ScreenshotPath;

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        ok::test::UseConsoleFonts();
        t.Services().programFolder = ProgramDir();
        t.Services().dataRoot = data.Path();
    }
    // Members are destroyed in reverse order, so the services go before the data folder whose path
    // they were given.
    ok::test::ScopedConfigHome config;
    ok::test::TempDir data;
    ok::test::ConsoleTestServices t;
};

TEST_F(Screenshots, MainWindowInEveryLook)
{
    QList<std::pair<int, QImage>> shots;
    // A new frame for each look keeps one look's widgets from carrying over into the next picture.
    // The id stays with the image for its caption.
    for (const ApplicationLook& look : ApplicationLooks()) {
        CMainFrame frame(t.Services());
        frame.OnApplicationLook(look.id);
        frame.resize(800, 650);
        shots.append({look.id, Screenshot(frame, QStringLiteral("mainframe-look-%1").arg(look.id))});
    }
    // All looks side by side, four to a row, at half size.
    const QSize cell = shots.first().second.size() / 2;
    const int columns = 4;
    // Division rounded up, so a partly filled last row still gets space: 9 shots give (9 + 3) / 4
    // = 3 rows.
    const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
    QImage sheet(cell.width() * columns, (cell.height() + 24) * rows, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int i = 0; i < shots.size(); ++i) {
        // Fills row by row: shot 5 lands in column 1 of row 1. The extra 24 pixels per row hold
        // the caption above the image.
        const QPoint at((i % columns) * cell.width(), (i / columns) * (cell.height() + 24));
        painter.drawText(QRect(at, QSize(cell.width(), 24)), Qt::AlignCenter,
                         QStringLiteral("Look %1").arg(shots[i].first));
        painter.drawImage(QRect(at + QPoint(0, 24), cell), shots[i].second);
    }
    painter.end();
    EXPECT_TRUE(sheet.save(ScreenshotPath("mainframe-looks")));
}

TEST_F(Screenshots, WaitAnimationFrames)
{
    QImageReader reader(ProgramDir() + "/EvtCol.gif");
    QImage sheet(64 * 4, 64, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    // Successive reads step through the animation, placing frames at x = 0, 64, 128 and 192. A
    // read that fails gives a null image, which draws nothing.
    for (int i = 0; i < 4; ++i) painter.drawImage(64 * i, 0, reader.read());
    painter.end();
    EXPECT_TRUE(sheet.save(ScreenshotPath("wait-animation")));
}

TEST_F(Screenshots, MenusSideBySide)
{
    CMainFrame frame(t.Services());
    frame.show();
    QList<QImage> menus;
    for (const char* name : {"menuFile", "menuView", "menuApplicationLook", "menuOffice2007", "menuHelp"}) {
        auto* menu = frame.findChild<QMenu*>(name);
        ASSERT_NE(menu, nullptr) << name;
        menu->popup(QPoint(0, 0));
        // The popup's pending events are handled before it is grabbed, since no event loop runs
        // here.
        QCoreApplication::processEvents();
        menus << menu->grab().toImage();
        menu->hide();
    }
    int width = 0;
    int height = 0;
    for (const QImage& image : menus) {
        // The 8 pixel gap must match the step in the drawing loop below: menus 100 and 60 wide
        // need 108 + 68 = 176 pixels.
        width += image.width() + 8;
        height = std::max(height, image.height());
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 0;
    for (const QImage& image : menus) {
        painter.drawImage(x, 0, image);
        x += image.width() + 8;
    }
    painter.end();
    EXPECT_TRUE(sheet.save(ScreenshotPath("menus")));
}

TEST_F(Screenshots, AboutBoxHelpWindowAndControls)
{
    CMainFrame frame(t.Services());  // applies the default look
    CAboutDlg about(t.Services());
    Screenshot(about, "about");

    CHelpWindow help(HelpFolder(ProgramDir()) + "/index.html");
    Screenshot(help, "help");

    // The panel lives on the stack and deletes its child widgets when it goes out of scope; the
    // list in turn owns the items added to it.
    QWidget panel;
    panel.setObjectName("controlsPanel");
    auto* layout = new QVBoxLayout(&panel);
    auto* list = new CGenericListCtrl(&panel);
    list->setHeaderLabels({"Name", "Distinguished name"});
    for (const char* name : {"Sales", "Finance", "Research"}) {
        auto* item = new QTreeWidgetItem(QStringList{name, QStringLiteral("OU=%1,DC=example,DC=lan").arg(name)});
        item->setCheckState(0, Qt::Checked);
        list->addTopLevelItem(item);
    }
    // By now the rows are in the list and all checked, so the header is synced against its final
    // contents.
    list->InitCheckAllHeader();
    list->SyncCheckAllHeader();
    list->setColumnWidth(0, 160);
    auto* save = new CGenLinkButtons(1171, "Save Report", &panel);
    save->SetLinkBitmap(":/kestrana/savereport.png");
    auto* send = new CGenLinkButtons(1172, "EMail Report", &panel);
    send->SetLinkBitmap(":/kestrana/sendreport.png");
    auto* helpLink = new CGenLinkButtons(1, "Help", &panel);
    helpLink->SetStripImage();
    layout->addWidget(list);
    layout->addWidget(save);
    layout->addWidget(send);
    layout->addWidget(helpLink);
    panel.resize(480, 300);
    Screenshot(panel, "controls");
}

}  // namespace
}  // namespace ok::console
