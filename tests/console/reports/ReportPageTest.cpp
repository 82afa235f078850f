// The report page's widgets on a fake domain: generation and its messages,
// the count, the day controls, the narrow-page scroll, the links, the wait
// dialog and saving.

#include "ReportPageFixture.h"

#include "OstrikKestrana/controls/CGenLinkButtons.h"
#include "OstrikKestrana/reports/CAnimation.h"
#include "OstrikKestrana/reports/ReportPageDialogs.h"
#include "OstrikKestrana/reports/ReportRules.h"
#include "OstrikKestrana/settings/CEmailAddressRecipient.h"
#include "OstrikKestrana/settings/CEnumOUs.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/FindChild.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace ok::test {
namespace {

using ok::console::CReportPage;
using ok::console::CSelDomainUsersInfo;
using ok::console::MessageKind;

// A fake user whose expiry lies expiresInSeconds after now, so a negative value gives an already
// expired password: -3600 is one hour ago. The expiry text is made from the same time value so
// that the two agree, while the last-set date and the 16 days are fixed and take no part in that
// sum.
CSelDomainUsersInfo User(const QString& name, qint64 expiresInSeconds, const QDateTime& now)
{
    CSelDomainUsersInfo user;
    user.m_strName = name;
    user.m_strDN = QStringLiteral("CN=%1,CN=Users,DC=oktest,DC=lan").arg(name);
    user.m_tPasswordExpiry = now.addSecs(expiresInSeconds);
    user.m_strPasswordExpiry = user.m_tPasswordExpiry.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    user.m_strPasswordLastSet = QStringLiteral("12/01/2026 10:00:00");
    user.m_nDaysSinceSet = 16;
    return user;
}

// Sets the day choice first and the typed count second. The count is written on every call, so
// leaving out the third argument empties the field, whatever it held before.
void ChooseDays(CReportPage& page, const QString& item, const QString& custom = QString())
{
    auto* days = FindChildOrFail<QComboBox>(&page, "cmbDays");
    days->setCurrentText(item);
    FindChildOrFail<QLineEdit>(&page, "editCustomDays")->setText(custom);
}

QString CountText(const CReportPage& page) { return FindChildOrFail<QLabel>(&page, "stcCount")->text(); }

TEST_F(ReportPageTest, GenerateListsTheMatchingUsersOnceAndCountsThem)
{
    const QDateTime now = t.clock.Now();
    // With the 7 days the page starts on, only the first user matches: 3 days ahead is inside the
    // window, 20 days is beyond it, and the third password ran out an hour ago.
    directory.users = {User("soon", 3 * 86400, now), User("later", 20 * 86400, now), User("gone", -3600, now)};
    auto page = Page(ok::ReportKind::SoonToExpire);
    // The second run has to replace the rows of the first. If it appended them, the row count
    // below would be 2.
    for (int run = 0; run < 2; ++run) page->OnGenerateReport();

    ASSERT_EQ(page->Report().RowCount(), 1);
    EXPECT_EQ(page->Report().CellText(0, 0), "soon");
    EXPECT_EQ(CountText(*page), "1");
    EXPECT_EQ(directory.lastAccount.domain, "OKTEST.LAN");
    EXPECT_EQ(directory.subtree, true);
    EXPECT_EQ(page->m_strDomain, "OKTEST.LAN");
    EXPECT_EQ(page->m_strReportOUs, "All");
    EXPECT_EQ(page->m_strReportDays, "7 Days");
    EXPECT_TRUE(t.sink.Shown().isEmpty());
    EXPECT_EQ(FindChildOrFail<QTableView>(page.get(), "wndGrid")->model()->rowCount(), 1);

    // "Custom" 45: the report names the typed count.
    ChooseDays(*page, "Custom", "45");
    page->OnGenerateReport();
    // 45 days take in the users at 3 and at 20 days. The expired one stays out however wide the
    // window is.
    EXPECT_EQ(page->Report().RowCount(), 2);
    EXPECT_EQ(page->m_strReportDays, "45");
}

TEST_F(ReportPageTest, RefusedDayCountsLeaveThePreviousReportInPlace)
{
    directory.users = {User("soon", 3 * 86400, t.clock.Now())};
    auto page = Page(ok::ReportKind::Expired);
    ChooseDays(*page, "All Days");
    // Moves the user from the future to two days ago before the first generation, so that the
    // expired report has one row to lose in the refusals below.
    directory.users.front().m_tPasswordExpiry = t.clock.Now().addDays(-2);
    page->OnGenerateReport();
    ASSERT_EQ(page->Report().RowCount(), 1);

    // The two refusals have different messages: one for an empty field, one for a number that is
    // too large. The upper limit is exclusive, so 100000 itself is already refused.
    const QList<std::pair<QString, QString>> refused{{"", "Please enter the no. of days."},
                                                     {"100000", "Please enter day less than 100000 ."}};
    for (const auto& [custom, message] : refused) {
        // Without this the second round would still hold the first message and the size check
        // would see 2.
        t.sink.Clear();
        ChooseDays(*page, "Custom", custom);
        page->OnGenerateReport();
        ASSERT_EQ(t.sink.Shown().size(), 1);
        EXPECT_EQ(t.sink.Shown().at(0).kind, MessageKind::Error);
        EXPECT_EQ(t.sink.Shown().at(0).text, message);
        // The count is checked before anything of the report is touched, so the row, the
        // remembered period and the shown count are all still those of the All Days run.
        EXPECT_EQ(page->Report().RowCount(), 1);
        EXPECT_EQ(page->m_strReportDays, "All Days");
        EXPECT_EQ(CountText(*page), "1");
    }
}

TEST_F(ReportPageTest, AFailedAccountTestShowsTheDomainAndTheErrorAndEmptiesTheGrid)
{
    directory.users = {User("soon", 3 * 86400, t.clock.Now())};
    auto page = Page(ok::ReportKind::SoonToExpire);
    page->OnGenerateReport();
    ASSERT_EQ(CountText(*page), "1");

    // The error text starts with a space because the page puts the quoted domain directly in front
    // of it. The refusal stays in force for the following generations until it is replaced.
    directory.Refuse(QStringLiteral(" Invalid credential !"));
    page->OnGenerateReport();
    ASSERT_EQ(t.sink.Shown().size(), 1);
    EXPECT_EQ(t.sink.Shown().at(0).kind, MessageKind::Plain);
    EXPECT_EQ(t.sink.Shown().at(0).text, "\"OKTEST.LAN\" Invalid credential !");
    EXPECT_EQ(page->Report().RowCount(), 0);
    EXPECT_EQ(CountText(*page), "1");  // the count of the last generation stays

    // A certificate for another host is named under the text.
    directory.Refuse(QStringLiteral(" Domain either does not exist or could not be contacted !"),
                     BindFailureKind::CertificateNameMismatch);
    // The sink is not cleared between these runs, so the newest message is read with last() from
    // here on.
    page->OnGenerateReport();
    const QStringList lines = t.sink.Shown().last().text.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "\"OKTEST.LAN\" Domain either does not exist or could not be contacted !");
    EXPECT_TRUE(lines[1].contains("made out for another host name")) << lines[1].toStdString();
    // Two refused generations have run by now but the journal holds a single entry, so not every
    // failed account test is written there.
    EXPECT_EQ(t.journal.size(), 1);
    directory.Refuse(QStringLiteral(" Invalid credential !"), BindFailureKind::RefusedCredentials);

    // No account file: nothing between the quotes.
    QDir(data.FilePath("info/OKTEST.LAN")).removeRecursively();
    // The domain in the message is looked up again for each generation. With the account folder
    // gone the name is empty, although the page had shown it before.
    page->OnGenerateReport();
    EXPECT_EQ(t.sink.Shown().last().text, "\"\" Invalid credential !");
}

TEST_F(ReportPageTest, AFailedQueryIsAnErrorNeverAnEmptyReport)
{
    directory.users = {User("soon", 3 * 86400, t.clock.Now())};
    // The user stays in the directory while the query fails, so a report without rows cannot be
    // put down to a domain without matches.
    directory.queryFails = true;
    auto page = Page(ok::ReportKind::SoonToExpire);
    page->OnGenerateReport();
    ASSERT_EQ(t.sink.Shown().size(), 1);
    EXPECT_EQ(t.sink.Shown().at(0).kind, MessageKind::Error);
    EXPECT_NE(t.sink.Shown().at(0).text, "No Data Found.");
    EXPECT_EQ(page->Report().RowCount(), 0);  // no partial report

    // The counterpart: a query that works and finds nobody is the one case for the no-data text.
    // Here the count does go to 0, unlike after a failed account test, which leaves it alone.
    directory.queryFails = false;
    directory.users.clear();
    t.sink.Clear();
    page->OnGenerateReport();
    EXPECT_EQ(t.sink.Texts(), QStringList{"No Data Found."});
    EXPECT_EQ(CountText(*page), "0");
}

TEST_F(ReportPageTest, ALargeResultFillsTheGridInStepsWhileTheWindowWorksAndTakesNoInput)
{
    // Enough users that filling them takes several of the grid's blocks.
    const QDateTime now = t.clock.Now();
    // i % 3 - 1 runs through -1, 0 and 1, so the expiries are a day ago, now and a day ahead in
    // turn. The last kind alone gives 33333 matching rows. The padded numbers (u00000 to u99999)
    // make each name unique, so a row out of order shows up in the comparison.
    for (int i = 0; i < 100000; ++i)
        directory.users.append(User(QStringLiteral("u%1").arg(i, 5, 10, QLatin1Char('0')), (i % 3 - 1) * 86400, now));
    auto page = Page(ok::ReportKind::SoonToExpire);
    page->show();
    QCoreApplication::processEvents();

    // The window's timers keep running while the grid fills: each tick notes
    // how far it got. A click meanwhile reaches nothing.
    QStringList ticks;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The ticker also fires when events are handled outside a generation. Such ticks say
        // nothing about the filling and are dropped.
        if (!page->Generating()) return;
        ticks << QString::number(page->Report().RowCount()) + QLatin1Char('/') + CountText(*page);
        // If this click got through, the OU picker would open and leave an entry in the dialog
        // runner, which is checked to be empty at the end.
        QTest::mouseClick(FindChildOrFail<QPushButton>(page.get(), "btnSelectOUs"), Qt::LeftButton);
    });
    // An interval of 0 fires whenever the event loop has nothing else to do. The ticks can
    // therefore only come if OnGenerateReport lets events run while it works.
    ticker.start(0);
    page->OnGenerateReport();
    ticker.stop();

    // The rows are those of filling them at once, in the query's order.
    ok::ReportTable expected(page->Description().Columns());
    // Builds the same table in one go with the page's own filter and cell functions. The 7 is the
    // day choice the page starts with, which this test leaves untouched.
    for (const CSelDomainUsersInfo& user : directory.users) {
        if (ok::console::PassesReportFilter(ok::ReportKind::SoonToExpire, user, now, 7))
            expected.AddRow(ok::console::ReportRowCells(page->Description(), user));
    }
    ASSERT_EQ(page->Report().RowCount(), expected.RowCount());
    for (int row = 0; row < expected.RowCount(); ++row) {
        for (int column = 0; column < expected.ColumnCount(); ++column)
            ASSERT_EQ(page->Report().CellText(row, column), expected.CellText(row, column)) << row << ' ' << column;
    }
    EXPECT_EQ(CountText(*page), QString::number(expected.RowCount()));

    // Ticks came while the grid was part filled, and the count showed the
    // rows so far.
    QStringList partial;
    for (const QString& tick : ticks) {
        const QStringList parts = tick.split(QLatin1Char('/'));
        const int rows = parts[0].toInt();
        // A tick taken before the first block (0 rows) or after the last one (all rows) does not
        // prove a stop in between, so only the counts strictly between them are kept.
        if (rows > 0 && rows < expected.RowCount()) {
            partial << tick;
            EXPECT_EQ(parts[1], parts[0]);
        }
    }
    // Two such ticks are the least that shows the filling coming in steps. Their number beyond
    // that depends on the speed of the machine.
    EXPECT_GE(partial.size(), 2) << ticks.join(' ').toStdString();
    EXPECT_TRUE(t.runner.Ran().isEmpty()) << t.runner.Ran().join('|').toStdString();
    EXPECT_TRUE(t.sink.Shown().isEmpty()) << t.sink.Texts().join('|').toStdString();
}

TEST_F(ReportPageTest, ChosenOUsAreQueriedOneLevelAndOnlyExactAllMeansTheDomain)
{
    auto page = Page(ok::ReportKind::NeverExpires);
    // In lower case this differs from the "All" that stands for the domain, so it is treated as an
    // OU choice and the DNs in m_arrOUDNs are what gets queried.
    page->m_strOUs = QStringLiteral("all");
    page->m_arrOUDNs = QStringList{"OU=Sales,DC=oktest,DC=lan"};
    page->OnGenerateReport();
    EXPECT_EQ(directory.subtree, false);
    EXPECT_EQ(directory.ouDns, page->m_arrOUDNs);
    EXPECT_EQ(page->m_strReportOUs, "all");
}

TEST_F(ReportPageTest, CustomShowsTheNumberFieldAndItKeepsItsTextWhileHidden)
{
    auto page = Page(ok::ReportKind::PasswordChanged);
    // isVisible() is false for every child of a window that was never shown, so without this the
    // checks for hidden fields would pass for the wrong reason.
    page->show();
    auto* custom = FindChildOrFail<QLineEdit>(page.get(), "editCustomDays");
    auto* label = FindChildOrFail<QLabel>(page.get(), "stcDaysLabel");
    EXPECT_EQ(FindChildOrFail<QComboBox>(page.get(), "cmbDays")->currentText(), "7 Days");
    EXPECT_FALSE(custom->isVisible());
    ChooseDays(*page, "Custom", "12");
    EXPECT_TRUE(custom->isVisible());
    EXPECT_TRUE(label->isVisible());
    // The number is passed again because the helper writes the field as well; its default would
    // empty it.
    ChooseDays(*page, "30 Days", "12");
    EXPECT_FALSE(custom->isVisible());
    EXPECT_EQ(custom->text(), "12");
    // Pages without a day choice have none of these controls.
    auto never = Page(ok::ReportKind::ChangeAtNextLogon);
    EXPECT_EQ(never->findChild<QComboBox*>("cmbDays"), nullptr);
}

TEST_F(ReportPageTest, ButtonsTellWhatTheyDoAndEnterOrEscLeaveThePageShown)
{
    auto page = Page(ok::ReportKind::ChangeAtNextLogon);
    page->show();
    EXPECT_EQ(FindChildOrFail<QPushButton>(page.get(), "btnGenerate")->toolTip(), "Generate report");
    EXPECT_EQ(FindChildOrFail<QPushButton>(page.get(), "btnSelectOUs")->toolTip(), "Select OUs");
    EXPECT_EQ(FindChildOrFail<QPushButton>(page.get(), "btnSchedule")->toolTip(), "Schedule report");
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // The key goes straight to the page and not to a focused child, so no button or field can
        // take it first.
        QApplication::sendEvent(page.get(), &press);
        EXPECT_TRUE(page->isVisible()) << key;
    }
}

// A report with rows: the arrows move from cell to cell, Tab and Shift+Tab
// leave the grid for the page's other controls.
TEST_F(ReportPageTest, TabAndShiftTabLeaveTheGridAndTheArrowsMoveInIt)
{
    const QDateTime now = t.clock.Now();
    // Two rows are needed so that the Down key has somewhere to go.
    directory.users = {User("soon", 3 * 86400, now), User("sooner", 2 * 86400, now)};
    auto page = Page(ok::ReportKind::SoonToExpire);
    // Keyboard focus can only be followed in an active window. If it cannot be made active, the
    // test stops here.
    ASSERT_TRUE(ActivateWindow(page.get()));
    page->OnGenerateReport();
    auto* grid = FindChildOrFail<QTableView>(page.get(), "wndGrid");
    ASSERT_EQ(grid->model()->rowCount(), 2);

    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        grid->setFocus(Qt::TabFocusReason);
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Right);
        // Down goes from (0,0) to (1,0) and Right from there to (1,1). Both arrows must have
        // worked to land on this cell.
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 1));
        QTest::keyClick(grid, key);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_NE(focus, grid) << key;
        EXPECT_TRUE(focus != nullptr && page->isAncestorOf(focus)) << key;
        // The cell the keyboard was on waits while the focus is elsewhere
        // (no cell reports the focus then) and is there again when it comes back.
        EXPECT_FALSE(grid->currentIndex().isValid()) << key;
        // Goes back the opposite way. Shift+Tab reaches Qt as Key_Backtab with the Shift modifier,
        // so the way back from Tab needs both, and the way back from Backtab is a plain Tab.
        QTest::keyClick(focus, key == Qt::Key_Tab ? Qt::Key_Backtab : Qt::Key_Tab,
                        key == Qt::Key_Tab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), grid) << key;
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, 1)) << key;
    }
}

TEST_F(ReportPageTest, BelowSixHundredFiftyPixelsTheUpperControlsScrollAndTheGridAndLinksStay)
{
    auto page = Page(ok::ReportKind::SoonToExpire);
    page->show();
    page->resize(640, 500);
    auto* bar = FindChildOrFail<QScrollBar>(page.get(), "hScroll");
    auto* content = FindChildOrFail<QWidget>(page.get(), "content");
    auto* generate = FindChildOrFail<QPushButton>(page.get(), "btnGenerate");
    auto* grid = FindChildOrFail<QTableView>(page.get(), "wndGrid");
    auto* email = FindChildOrFail<ok::console::CGenLinkButtons>(page.get(), "lnkEmail");
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    // The bar has two positions, 0 and 1. It is a switch between two views of the upper controls
    // and not a distance in pixels, though the page is 10 pixels too narrow here.
    EXPECT_EQ(bar->maximum(), 1);

    bar->setValue(1);
    // Position 1 moves the content left by 350 less the width of the Generate button. A button 100
    // pixels wide would give -250.
    EXPECT_EQ(content->x(), -(350 - generate->width()));
    // The grid starts at y = 200 over the full width, and the visible bar takes its height off the
    // bottom.
    EXPECT_EQ(grid->geometry(), QRect(0, 200, 640, 500 - bar->height() - 200));
    // The link hangs on the right edge: 640 - 25 = 615, and 675 at a width of 700. It ends at y =
    // 195, 5 pixels above the grid.
    EXPECT_EQ(email->geometry(), QRect(615, 175, 20, 20));

    page->resize(700, 500);
    EXPECT_FALSE(bar->isVisible());
    // The scroll position has to go together with the bar, or the controls would stay shifted with
    // nothing to bring them back.
    EXPECT_EQ(content->x(), 0);
    EXPECT_EQ(grid->geometry(), QRect(0, 200, 700, 300));
    EXPECT_EQ(email->geometry(), QRect(675, 175, 20, 20));

    // The container sizes its pages while they are hidden: the bar must go all the same.
    auto hidden = Page(ok::ReportKind::Expired);
    // Narrow first, then wide, both before the first show. While the page is hidden isVisible() is
    // false for the bar in either state, so it cannot tell whether the bar still has to be taken
    // away.
    hidden->resize(300, 400);
    hidden->resize(800, 400);
    hidden->show();
    EXPECT_FALSE(FindChildOrFail<QScrollBar>(hidden.get(), "hScroll")->isVisible());
    // 400 - 200: no room is kept for a bar that is gone.
    EXPECT_EQ(FindChildOrFail<QTableView>(hidden.get(), "wndGrid")->height(), 200);
}

TEST_F(ReportPageTest, LinksOnAnEmptyGridOnlySayThereIsNothing)
{
    auto page = Page(ok::ReportKind::RecentLogonFailures);
    for (const char* link : {"lnkSave", "lnkEmail"}) {
        FindChildOrFail<ok::console::CGenLinkButtons>(page.get(), link)->click();
    }
    QCoreApplication::processEvents();  // the clicks are posted
    EXPECT_EQ(t.sink.Texts(), (QStringList{"There is no data to save.", "There is no data to email."}));
    for (const auto& shown : t.sink.Shown()) EXPECT_EQ(shown.kind, MessageKind::Exclamation);
    EXPECT_TRUE(t.runner.Ran().isEmpty());
}

// After what a link opened (its message, or its dialog), the link has the
// focus again, with an empty grid and with rows.
TEST_F(ReportPageTest, TheFocusGoesBackToTheLinkThatWasUsed)
{
    auto page = Page(ok::ReportKind::SoonToExpire);
    ASSERT_TRUE(ActivateWindow(page.get()));
    // The empty round has to come first, since the rows generated in the second one stay on the
    // page.
    for (const bool withRows : {false, true}) {
        if (withRows) {
            directory.users = {User("soon", 3 * 86400, t.clock.Now())};
            page->OnGenerateReport();
            ASSERT_EQ(page->Report().RowCount(), 1);
        }
        for (const char* name : {"lnkSave", "lnkEmail"}) {
            auto* link = FindChildOrFail<ok::console::CGenLinkButtons>(page.get(), name);
            // Only with rows does a link open a dialog. An answer queued in the empty round would
            // be left over and meet a later dialog.
            if (withRows) t.runner.Answer(QDialog::Rejected);  // the file dialog, the recipients
            link->setFocus(Qt::TabFocusReason);
            QTest::keyClick(link, Qt::Key_Space);
            QCoreApplication::processEvents();  // the click is posted
            EXPECT_EQ(QApplication::focusWidget(), link) << name << " " << withRows;
        }
    }
    // Both entries come from the round with rows; the empty grid opened no dialog at all.
    EXPECT_EQ(t.runner.Ran(), (QStringList{"saveReportDialog", "recipientDialog"}));
}

TEST_F(ReportPageTest, TheWaitDialogIgnoresEveryKeyAndCloseAndEndsOnlyWhenFinished)
{
    ok::console::CAnimation wait{QString()};
    EXPECT_FALSE(wait.HasAnimation());
    wait.show();
    const QList<std::pair<int, Qt::KeyboardModifiers>> keys{
        {Qt::Key_Escape, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_F4, Qt::AltModifier},
        {Qt::Key_Space, Qt::AltModifier}, {Qt::Key_F1, Qt::NoModifier},     {Qt::Key_Alt, Qt::AltModifier}};
    for (const auto& [key, modifiers] : keys) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&wait, &press);
        EXPECT_TRUE(wait.isVisible()) << key;
    }
    // close() and reject() are two separate ways to end a dialog, and both must be stopped.
    // Finish() is the way out that remains, and it ends with Accepted.
    wait.close();
    wait.reject();
    EXPECT_TRUE(wait.isVisible());
    wait.Finish();
    EXPECT_FALSE(wait.isVisible());
    EXPECT_EQ(wait.result(), QDialog::Accepted);

    ok::console::CAnimation animated(QString::fromUtf8(OK_PROGRAM_FOLDER));
    EXPECT_TRUE(animated.HasAnimation());
}

TEST_F(ReportPageTest, TheWaitAlwaysEnds)
{
    auto page = Page(ok::ReportKind::SoonToExpire);
    ok::console::WorkerWait& wait = page->Wait();
    // Really runs the dialog, so Run() only comes back once the end of the worker has closed it. A
    // canned result would hide a wait that hangs.
    auto runModal = [](QDialog& dialog) { return dialog.exec(); };

    t.runner.Answer(runModal);
    EXPECT_EQ(wait.Run([] { return true; }), true);
    t.runner.Answer(runModal);
    // An exception that leaves a std::thread ends the whole process. It has to be caught in the
    // worker and reported as false, with the dialog closed as usual.
    EXPECT_EQ(wait.Run([]() -> bool { throw std::runtime_error("lost"); }), false);
    EXPECT_FALSE(wait.IsTimerActive());

    // A worker that cannot be started: no wait dialog at all.
    wait.SetThreadStarter([](std::thread&, std::function<void()>) { return false; });
    // The runner still lists the two waits from above, so only a change in the number counts.
    const int ran = t.runner.Ran().size();
    // nullopt means the work never ran, which callers can tell from a worker that ran and gave
    // false.
    EXPECT_EQ(wait.Run([] { return true; }), std::nullopt);
    EXPECT_EQ(t.runner.Ran().size(), ran);
}

// Starts each test with a generated one-row report, so that the save link has something to write,
// and scripts the two dialogs that a save goes through.
class SaveReportTest : public ReportPageTest {
protected:
    void SetUp() override
    {
        ReportPageTest::SetUp();
        directory.users = {User("soon", 3 * 86400, t.clock.Now())};
        page = Page(ok::ReportKind::SoonToExpire);
        page->OnGenerateReport();
        // A fatal failure in SetUp keeps the test body from running, so no test tries to save an
        // empty report.
        ASSERT_EQ(page->Report().RowCount(), 1);
    }
    // Answers the save dialog with NAME and the type FILTER, then runs the wait for real.
    void Save(const QString& name, const QString& filter = QStringLiteral("CSV(*.csv)"))
    {
        // Answers are used up in the order they are queued: the file dialog takes this one and the
        // wait dialog the next. The file dialog is only set up and never executed, so no window
        // waits for a user.
        t.runner.Answer([name, filter](QDialog& dialog) {
            auto& files = dynamic_cast<QFileDialog&>(dialog);
            EXPECT_EQ(files.nameFilters(), (QStringList{"CSV(*.csv)", "HTML(*.html)", "PDF(*.pdf)"}));
            EXPECT_EQ(files.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(files.testOption(QFileDialog::DontConfirmOverwrite));
            files.selectNameFilter(filter);
            emit files.filterSelected(filter);  // what the dialog tells when the user picks the type
            files.selectFile(name);
            return int(QDialog::Accepted);
        });
        // A save that stops before writing leaves this answer in the queue, and the test then has
        // to drop it itself.
        t.runner.Answer([](QDialog& dialog) { return dialog.exec(); });
        t.sink.Clear();
        page->OnLinkClicked(CReportPage::kSaveLinkId);
    }
    // Declared before the page and so destroyed after it: the folder is still there while the page
    // goes away.
    TempDir out;
    std::unique_ptr<CReportPage> page;
};

TEST_F(SaveReportTest, TheFormatFollowsTheExtensionIgnoringCaseOrTheChosenType)
{
    struct Case {
        QString name, filter, written;
        QByteArray start;
    };
    // A known extension beats the chosen type in any case of letters, and the name is kept as
    // typed: a.PDF becomes a PDF although CSV was picked. Only d, which has no extension, takes
    // the type and gets .html added. The text formats start with the UTF-16 little-endian mark FF
    // FE. The explicit lengths are needed because the zero bytes would end the string early.
    const QList<Case> cases{{"a.PDF", "CSV(*.csv)", "a.PDF", "%PDF"},
                            {"b.Html", "PDF(*.pdf)", "b.Html", QByteArray("\xff\xfe<\0h\0", 6)},
                            {"c.CSV", "PDF(*.pdf)", "c.CSV", QByteArray("\xff\xfeS\0", 4)},
                            {"d", "HTML(*.html)", "d.html", QByteArray("\xff\xfe<\0", 4)}};
    for (const Case& c : cases) {
        Save(out.FilePath(c.name), c.filter);
        EXPECT_EQ(t.sink.Shown().size(), 1);
        EXPECT_EQ(t.sink.Texts().value(0), "Report saved successfully.") << c.name.toStdString();
        // value(0) gives a default entry for an empty list, so a save without a message fails the
        // checks instead of stopping the program.
        EXPECT_EQ(t.sink.Shown().value(0).kind, MessageKind::Exclamation);
        EXPECT_TRUE(ReadFileBytes(out.FilePath(c.written)).startsWith(c.start)) << c.written.toStdString();
    }
    // The format of the last case, kept in lower case and without the dot.
    EXPECT_EQ(page->m_strReportExt, "html");
    EXPECT_FALSE(page->Wait().IsTimerActive());
}

TEST_F(SaveReportTest, AFileThatCannotBeWrittenOrAnUnknownTypeIsSaidSo)
{
    Save(out.FilePath("missing/folder/r.csv"));
    EXPECT_EQ(t.sink.Texts(), QStringList{"The report file could not be written."});

    const int ran = t.runner.Ran().size();
    // An extension that is present but unknown is refused, even though the chosen type is CSV. The
    // chosen type only helps a name without an extension.
    Save(out.FilePath("r.txt"));
    EXPECT_EQ(t.sink.Shown().size(), 1);
    EXPECT_EQ(t.sink.Shown().at(0).kind, MessageKind::Error);
    EXPECT_FALSE(QFile::exists(out.FilePath("r.txt")));
    EXPECT_EQ(t.runner.Ran().size(), ran + 1);  // no wait was started
    t.runner = ScriptedDialogRunner();          // drop the unused wait answer

    // A cancelled dialog starts nothing.
    t.runner.Answer(QDialog::Rejected);
    t.sink.Clear();
    page->OnLinkClicked(CReportPage::kSaveLinkId);
    EXPECT_TRUE(t.sink.Shown().isEmpty());
}

}  // namespace
}  // namespace ok::test

namespace ok::test {
namespace {

using ok::console::CReportPage;

// Answers the OU picker: checks what it was handed, then ticks NAMES/DNS and leaves UNTICKED.
ScriptedDialogRunner::Script PickOUs(QString expectCurrent, QStringList expectDns, QStringList names, QStringList dns,
                                     QStringList unticked)
{
    // Captures by value because the script runs later, when the page opens the picker and the
    // arguments of this function are gone. The choice is written into the picker's fields, where
    // the page reads it after Accepted.
    return [=](QDialog& dialog) {
        auto& picker = dynamic_cast<ok::console::CEnumOUs&>(dialog);
        EXPECT_EQ(picker.m_strCurrentOUs, expectCurrent);
        EXPECT_EQ(picker.m_arrSelectedDNs, expectDns);
        picker.m_arrSelectedNames = names;
        picker.m_arrSelectedDNs = dns;
        picker.m_arrUnselectedNames = unticked;
        return int(QDialog::Accepted);
    };
}

TEST_F(ReportPageTest, TheOUChoiceRoundTripAndTheDayChoiceOfTheLastGeneration)
{
    auto page = Page(ok::ReportKind::Expired);
    auto* days = FindChildOrFail<QComboBox>(page.get(), "cmbDays");
    auto* ous = FindChildOrFail<QLineEdit>(page.get(), "editOUs");
    days->setCurrentText("30 Days");
    page->OnGenerateReport();
    // Changed after the generation and not generated again, so the control now differs from the
    // report. Choosing OUs puts it back to the 30 days of the last run.
    days->setCurrentText("1 Day");

    const QStringList dns{"OU=Sales,DC=oktest,DC=lan", "OU=HR,DC=oktest,DC=lan"};
    // IT is left unticked, so this is a real selection: the names are joined with a semicolon for
    // the field and the DNs go to the query.
    t.runner.Answer(PickOUs("All", {}, {"Sales", "HR"}, dns, {"IT"}));
    page->OnSelectOUs();
    EXPECT_EQ(ous->text(), "Sales;HR");
    EXPECT_EQ(days->currentText(), "30 Days");
    EXPECT_EQ(page->m_arrOUNames, (QStringList{"Sales", "HR"}));
    page->OnGenerateReport();
    EXPECT_EQ(directory.subtree, false);
    EXPECT_EQ(directory.ouDns, dns);

    // Reopened, the picker gets the chosen DNs; a cancel changes nothing.
    t.runner.Answer([&](QDialog& dialog) {
        EXPECT_EQ(dynamic_cast<ok::console::CEnumOUs&>(dialog).m_arrSelectedDNs, dns);
        return int(QDialog::Rejected);
    });
    page->OnSelectOUs();
    EXPECT_EQ(ous->text(), "Sales;HR");

    // Every OU ticked: "All", the whole domain again.
    t.runner.Answer(PickOUs("Sales;HR", dns, {"Sales", "HR", "IT"}, dns + QStringList{"OU=IT"}, {}));
    // The empty list of unticked names is what makes this "All". The three ticked names are not
    // joined, and the next query covers the subtree again.
    page->OnSelectOUs();
    EXPECT_EQ(ous->text(), "All");
    page->OnGenerateReport();
    EXPECT_EQ(directory.subtree, true);
    // Each of the three scripted pickers was opened, so no check inside them was skipped.
    EXPECT_EQ(t.runner.Unanswered(), 0);
}

TEST_F(ReportPageTest, MailingAsksForTheRecipientsAndForAMissingAccount)
{
    directory.users = {User("soon", 3 * 86400, t.clock.Now())};
    auto page = Page(ok::ReportKind::SoonToExpire);
    page->OnGenerateReport();

    t.runner.Answer([](QDialog& dialog) {
        auto& recipients = dynamic_cast<ok::console::CEmailAddressRecipient&>(dialog);
        EXPECT_EQ(recipients.m_strSubject, "Soon To Expire Users Report");
        recipients.m_strRecipients = "a@oktest.lan";
        recipients.m_strFormat = "PDF";
        return int(QDialog::Accepted);
    });
    // The recipients are asked for first and the missing account is noticed after that, so the
    // answers are queued in this order. Rejecting the editor ends the mailing.
    t.runner.Answer(QDialog::Rejected);  // the account editor
    t.sink.Clear();
    page->OnLinkClicked(CReportPage::kEmailLinkId);
    EXPECT_EQ(t.runner.Ran(), (QStringList{"recipientDialog", "emailSettingsDialog"}));
    EXPECT_EQ(t.sink.Texts(), QStringList{"Email settings are not configured. Please configure."});
    // The chosen format stays on the page even though nothing was sent.
    EXPECT_EQ(page->m_strMailFormat, "PDF");
}

TEST_F(ReportPageTest, TheMailTakesTheTypedRecipientsAndSubjectTrimmed)
{
    // Types into the real fields and presses the real button, so the dialog's own clean-up of the
    // entries is part of the test. No event loop is needed, as click() acts at once.
    t.runner.Answer([](QDialog& d) {
        FindChildOrFail<QLineEdit>(&d, "editRecipients")->setText(" a@oktest.lan, b@oktest.lan ");
        FindChildOrFail<QLineEdit>(&d, "editSubject")->setText("  Weekly  ");
        FindChildOrFail<QPushButton>(&d, "buttonOk")->click();
        return d.result();
    });
    const std::optional<ok::console::RecipientChoice> choice =
        ok::console::RunReportRecipientDialog(t.Services(), nullptr, "OKTEST.LAN", "Soon To Expire Users Report");
    ASSERT_TRUE(choice.has_value());
    // The outer blanks go, and the list is split at the comma and joined again with a semicolon
    // and a blank.
    EXPECT_EQ(choice->recipients, "a@oktest.lan; b@oktest.lan");
    EXPECT_EQ(choice->subject, "Weekly");
}

TEST_F(ReportPageTest, AnAttachmentThatCannotBeBuiltIsSaidSoNotAnOldMailError)
{
    directory.users = {User("soon", 3 * 86400, t.clock.Now())};
    auto page = Page(ok::ReportKind::SoonToExpire);
    page->OnGenerateReport();
    // Without a stored account the mailing would stop at the request to configure one and never
    // get to the attachment.
    EmailSettingFile account;
    account.m_strSmtpServer = "127.0.0.1";
    account.m_strPort = "1";
    const DomainFiles domain = MakeDomain(data.Path(), "OKTEST.LAN");
    ASSERT_TRUE(QDir().mkpath(domain.folder + "/EmailSetting"));
    ASSERT_TRUE(domain.WriteEmail(account));

    // The attachment is built under this folder. As it does not exist, writing the file fails
    // before there is anything to send.
    page->SetScratchRoot(data.FilePath("no-such-folder"));
    // Left as if by an earlier attempt. It must be cleared when the new one starts, or it would be
    // shown in place of the real reason.
    page->m_mailJob.m_strLastError = "an old failure";
    // MailReport is called directly, past the recipient dialog that otherwise fills in the format.
    page->m_strMailFormat = "CSV";
    t.runner.Answer([](QDialog& dialog) { return dialog.exec(); });
    t.sink.Clear();
    page->MailReport("s", "a@oktest.lan");
    EXPECT_EQ(t.sink.Texts(), QStringList{"The report file could not be written."});
    EXPECT_TRUE(page->m_mailJob.m_strLastError.isEmpty());
    // No path may be left behind for a file that was never written.
    EXPECT_TRUE(page->m_strMailAttachment.isEmpty());
}

}  // namespace
}  // namespace ok::test
