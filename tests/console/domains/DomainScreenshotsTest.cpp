// Writes PNG screenshots of the domain area for people to look at; asserts
// nothing about pixels.
#include <gtest/gtest.h>

#include "DomainTestKit.h"
#include "OstrikKestrana/domains/CDomainADSSettings.h"
#include "OstrikKestrana/domains/CDomainLeftPage.h"
#include "OstrikKestrana/domains/CDomainRightPage.h"
#include "OstrikKestrana/domains/CDomainView.h"
#include "OstrikKestrana/domains/COstrikKestranaView.h"
#include "OstrikKestrana/domains/COstrikTabCtrl.h"
#include "OstrikKestrana/domains/CGenricTaskPane.h"
#include "OstrikKestrana/core/ConnectionFields.h"
#include "OstrikKestrana/domains/DomainPageTable.h"
#include "OstrikKestrana/controls/ApplicationLooks.h"
#include "OstrikKestrana/shell/CMainFrame.h"
#include "support/BuiltPrograms.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/Screenshots.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QMessageBox>
#include <QTest>
#include <QPainter>

namespace ok::console {
namespace {

using test::Screenshot;
using test::ScreenshotPath;

// Each test opens its own frame on its own bed. The bed is declared before the frame, so the frame
// is destroyed first, while the services it was built with still exist.
class DomainScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::UseConsoleFonts();
        bed.Services().programFolder = test::BuiltProgramFolder();
    }
    void Open() { view = bed.OpenConsole(frame); }
    test::DomainTestBed bed;
    std::unique_ptr<CMainFrame> frame;
    // Owned by the frame, which holds it as its central widget; it is valid only after Open() and
    // while that frame lives.
    COstrikKestranaView* view = nullptr;
};

TEST_F(DomainScreenshots, FirstRunPage)
{
    Open();
    Screenshot(*frame, "domains-first-run");
    frame->resize(800, 650);
    Screenshot(*frame, "domains-first-run-small");
}

TEST_F(DomainScreenshots, TwoDomainTabsAndEveryPage)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    ASSERT_TRUE(bed.AddDomain("research", "research\\admin"));
    Open();
    Screenshot(*frame, "domains-two-tabs");
    frame->resize(800, 650);  // the frame's smallest size
    Screenshot(*frame, "domains-two-tabs-small");
    frame->resize(1000, 700);
    // Tabs stand in reverse sorted order, so index 0 is "sales" and not "research".
    CDomainView* domainView = view->DomainViewAt(0);
    for (int page = 0; page <= 10; ++page) {
        domainView->RightPage()->ShowPage(page);
        // The number is padded to two digits, base 10: page 3 gives "domains-page-03", so the
        // files sort in page order up to "domains-page-10".
        Screenshot(*frame, QStringLiteral("domains-page-%1").arg(page, 2, 10, QLatin1Char('0')));
    }
}

TEST_F(DomainScreenshots, NavigationEntryFocusedByKeyboard)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    Open();
    // A widget has the keyboard focus only in the active window, so without this the loop below
    // might not see the pane being reached.
    ASSERT_TRUE(test::ActivateWindow(frame.get()));
    CGenricTaskPane* pane = view->DomainViewAt(0)->LeftPage()->TaskPane();
    // Tab goes to whichever widget has the focus at that moment, since each key may move it. The
    // limit of 200 ends the loop if the pane cannot be reached, and the assertion after it then
    // fails.
    for (int i = 0; i < 200 && !pane->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(pane->hasFocus());
    QTest::keyClick(pane, Qt::Key_Down);
    QTest::keyClick(pane, Qt::Key_Down);
    Screenshot(*frame, "domains-navigation-keyboard-focus");
}

// Every look of the View menu on a report page and on the alert page, one
// PNG each and all of them on one sheet: every text must stand out from the
// page it is drawn on.
TEST_F(DomainScreenshots, ReportAndAlertPagesInEveryLook)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    Open();
    CDomainView* domainView = view->DomainViewAt(0);
    QList<QImage> shots;
    for (const ApplicationLook& look : ApplicationLooks()) {
        frame->OnApplicationLook(look.id);
        // The report page comes first for each look, so it has the even indices in shots and the
        // alert page the odd ones; the columns of the sheet rely on this.
        for (const int page : {kPageSoonToExpire, kPageAlertConfiguration}) {
            domainView->RightPage()->ShowPage(page);
            const QString name =
                QStringLiteral("look-%1-%2")
                    .arg(look.id)
                    .arg(page == kPageSoonToExpire ? QStringLiteral("report") : QStringLiteral("alert"));
            frame->show();
            QCoreApplication::processEvents();
            const QImage image = frame->grab().toImage();
            EXPECT_TRUE(image.save(ScreenshotPath(name))) << name.toStdString();
            shots.append(image.scaled(image.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    // Two columns (report, alert), one row per look.
    const QSize cell = shots.first().size();
    // The first shot sets the cell for the whole sheet, which fits because the frame is not
    // resized between looks. With two shots per look, 6 shots give 3 rows.
    QImage sheet(cell.width() * 2, cell.height() * static_cast<int>(shots.size() / 2), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    // Shot 3, for example, goes to column 3 % 2 = 1 and row 3 / 2 = 1: the alert page of the
    // second look.
    for (int i = 0; i < shots.size(); ++i)
        painter.drawImage(QPoint((i % 2) * cell.width(), (i / 2) * cell.height()), shots[i]);
    painter.end();
    EXPECT_TRUE(sheet.save(ScreenshotPath("looks-report-and-alert")));
}

TEST_F(DomainScreenshots, ConnectionDialogs)
{
    ASSERT_TRUE(bed.AddDomain("sales"));
    Open();
    // Both dialogs are locals with the frame as parent. They are destroyed at the end of the test
    // body, before the fixture's frame, so the frame does not try to delete them.
    CDomainADSSettings add(bed.Services(), frame.get(), CDomainADSSettings::kModeAdd);
    Screenshot(add, "domains-connection-add");
    CDomainADSSettings edit(bed.Services(), frame.get(), CDomainADSSettings::kModeEdit);
    edit.SetFields("SALES", "SALES\\admin", "Secret1!");
    Screenshot(edit, "domains-connection-edit");
}

// The message of a refused certificate: the connection's own text, then the cause.
TEST_F(DomainScreenshots, RefusedCertificateMessages)
{
    Open();
    const std::pair<BindFailureKind, const char*> causes[] = {
        {BindFailureKind::CertificateUntrusted, "domains-message-certificate-untrusted"},
        {BindFailureKind::CertificateNameMismatch, "domains-message-certificate-other-host"},
        {BindFailureKind::TlsRefused, "domains-message-tls-refused"}};
    for (const auto& [kind, name] : causes) {
        // The failure is put together by hand, so the message text can be shown without any server
        // refusing a connection.
        const BindFailure failure{kind, QStringLiteral("dc1.sales.example.com"), -11, {}};
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Kestrana"),
                        ConnectionFailureMessage("sales.example.com", kDomainNotContactedError, failure),
                        QMessageBox::Ok, frame.get());
        Screenshot(box, name);
    }
}

}  // namespace
}  // namespace ok::console
