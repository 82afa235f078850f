/*
 * Checks the About dialog, the files shipped beside the program, the wording of the help pages and
 * the life of the help window. The About tests use an empty temporary program folder so that a
 * missing file can be tried, while the others read the folder of the built program. The page tests
 * compare the help text with live dialogs and with the user-name check, so a renamed label or a
 * changed rule fails here until the help follows. The window tests find help windows through the
 * application's list of top-level widgets, which all tests share, so a test that leaves one open
 * has to close it.
 */
#include <gtest/gtest.h>

#include "OstrikKestrana/core/ConnectionFields.h"
#include "OstrikKestrana/dashboard/CDashBoardReport.h"
#include "OstrikKestrana/settings/CEmailSetting_Add_Modify.h"
#include "OstrikKestrana/shell/CAboutDlg.h"
#include "OstrikKestrana/shell/HelpWindow.h"
#include "support/BuiltPrograms.h"
#include "support/TestFiles.h"
#include "support/gui/AccessibleWalk.h"
#include "support/gui/ConsoleTestServices.h"
#include "support/gui/FindChild.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QFileInfo>
#include <QLabel>
#include <QImageReader>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace ok::console {
namespace {

using ok::test::FindChildOrFail;

// The real build output, in contrast to the temporary folder that AboutTest puts in its place.
QString ProgramDir() { return ok::test::BuiltProgramFolder(); }

// A help window that has a dialog as its parent is still a window of its own, so it appears in
// this list too. One that is closed but not yet deleted is left out by the visibility test.
QList<CHelpWindow*> VisibleHelpWindows()
{
    QList<CHelpWindow*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* help = qobject_cast<CHelpWindow*>(widget); help && help->isVisible()) windows << help;
    }
    return windows;
}

// Every About test starts with a program folder that holds no files, so whatever a test needs
// there it must write itself.
class AboutTest : public ::testing::Test {
protected:
    void SetUp() override { t.Services().programFolder = program.Path(); }
    // Declared before the services that are given its path, so the folder is removed only after
    // they are gone.
    ok::test::TempDir program;
    ok::test::ConsoleTestServices t;
};

// Child widgets are found by object name, so the names here are part of what the dialog must keep.
// Each pointer is asserted before use, which ends the test with a plain failure instead of a
// crash.
TEST_F(AboutTest, TextsAndLinks)
{
    CAboutDlg about(t.Services());
    EXPECT_EQ(about.windowTitle(), "About Kestrana");
    const std::pair<const char*, const char*> texts[] = {{"staticProductName", "Ostrik Kestrana"},
                                                         {"staticVersion", "Version 14.05.01"},
                                                         {"staticCompanyWebsite", "Company Website :"},
                                                         {"staticSalesEmail", "Sales Email :"},
                                                         {"staticSupportEmail", "Support Email :"}};
    for (const auto& [name, text] : texts) {
        auto* label = FindChildOrFail<QLabel>(&about, name);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), text);
    }
    auto* notice = FindChildOrFail<QLabel>(&about, "staticNotice");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->text().isEmpty());
    auto* ok = FindChildOrFail<QPushButton>(&about, "buttonOk");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());

    // Each link opens its address through the shell and shows it as its tooltip.
    for (const char* name : {"linkCompanyWebsite", "linkSalesEmail", "linkSupportEmail"}) {
        auto* link = FindChildOrFail<QLabel>(&about, name);
        ASSERT_TRUE(link);
        // The label's text is markup, and the part between its first and second quotation mark is
        // the link's address: from <a href="mailto:x"> this takes mailto:x.
        const QString target = link->text().section('"', 1, 1);
        // The signal is sent directly, so the test does not depend on where the link is drawn
        // inside the label.
        emit link->linkActivated(target);
        ASSERT_FALSE(t.shell.opened.isEmpty());
        EXPECT_EQ(t.shell.opened.last().toString(), target);
        // Comparing only the end lets the tooltip leave out the scheme, as a mail address shown
        // without its "mailto:" does.
        EXPECT_TRUE(target.endsWith(link->toolTip())) << name;
    }
    // The loop opened the links in the order of its list, so index 1 is the sales address.
    EXPECT_EQ(t.shell.opened.at(1).scheme(), "mailto");
}

TEST_F(AboutTest, HomepageAndLicenseFromTheProgramFolder)
{
    CAboutDlg about(t.Services());
    auto* homepage = FindChildOrFail<QPushButton>(&about, "buttonSoftwareHomepage");
    auto* license = FindChildOrFail<QPushButton>(&about, "buttonLicenseAgreement");
    ASSERT_TRUE(homepage && license);
    EXPECT_EQ(homepage->text(), "Software Homepage");
    EXPECT_EQ(license->text(), "License Agreement");
    homepage->click();
    ASSERT_EQ(t.shell.opened.size(), 1);
    EXPECT_EQ(t.shell.opened.at(0).scheme(), "https");

    license->click();  // not there: said so, nothing opened
    EXPECT_EQ(t.shell.opened.size(), 1);
    ASSERT_EQ(t.sink.Shown().size(), 1);
    EXPECT_EQ(t.sink.Shown().at(0).kind, MessageKind::Error);

    // The file appears only after the dialog was built and after one failed click. The second
    // click must find it, so the dialog may not remember the earlier answer.
    ASSERT_TRUE(ok::test::WriteFileBytes(program.FilePath("license.rtf"), "{\\rtf1 x}"));
    license->click();
    ASSERT_EQ(t.shell.opened.size(), 2);
    EXPECT_EQ(t.shell.opened.at(1), QUrl::fromLocalFile(program.FilePath("license.rtf")));
}

TEST(ShippedFiles, HelpPagesForEveryTopicAndTheLicenseAreInTheProgramFolder)
{
    for (const int topic : {kHelpContents, kHelpTopicAddDomain, kHelpTopicScheduledReport}) {
        // The path is put together from the same two functions the program offers for its help, so
        // a topic mapped to a page that is not shipped fails here.
        const QString page = HelpFolder(ProgramDir()) + "/" + HelpPageForTopic(topic);
        EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();
    }
    EXPECT_TRUE(QFileInfo(ProgramDir() + "/license.rtf").isFile());
    // The wait animation: twelve frames, each a whole picture.
    QMovie wait(ProgramDir() + "/EvtCol.gif");
    EXPECT_TRUE(wait.isValid());
    EXPECT_EQ(wait.frameCount(), 12);
    // QMovie gives the number of frames, but the pictures are read through a QImageReader, where
    // each read() returns the next frame in the file.
    QImageReader frames(ProgramDir() + "/EvtCol.gif");
    for (int i = 0; i < 12; ++i) {
        const QImage frame = frames.read();
        // A read that fails gives a null image of size 0 by 0. Stopping here keeps pixel() from
        // being asked for a point outside it.
        ASSERT_EQ(frame.size(), QSize(64, 64)) << i;
        EXPECT_EQ(frame.pixel(32, 32), qRgb(255, 255, 255)) << i;  // the ring's middle
    }
}

// Every link of every shipped page leads to a shipped page, and every page can be
// reached from the contents, so no console page or dialog has help nobody finds.
TEST(ShippedFiles, HelpLinksResolveAndEveryPageIsReachableFromTheContents)
{
    const QDir folder(HelpFolder(ProgramDir()));
    const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    // The capture ends at the quotation mark or at '#', so "add-domain.html#user" counts as
    // "add-domain.html". At least one character is required, which leaves out links that only
    // point within their own page.
    const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
    // Holds the pages already queued, not just those already read. The start page is in it from
    // the beginning, so links back to the contents do not queue it again.
    QSet<QString> reached{HelpPageForTopic(kHelpContents)};
    QStringList queue{HelpPageForTopic(kHelpContents)};
    for (const QString& page : pages) {
        QFile file(folder.filePath(page));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto& match : link.globalMatch(text)) {
            // Every captured address must be the name of a page in this folder, so a link to a web
            // address in a help page would fail here as well.
            EXPECT_TRUE(pages.contains(match.captured(1)))
                << page.toStdString() << " -> " << match.captured(1).toStdString();
        }
    }
    // Walks the links outward from the contents. A page enters the queue only when it is first
    // seen, so pages that link to each other cannot keep the loop running.
    while (!queue.isEmpty()) {
        QFile file(folder.filePath(queue.takeFirst()));
        // Nothing is lost by passing over a file that cannot be opened: a link to a page that does
        // not exist was already reported in the loop above.
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const auto& match : link.globalMatch(QString::fromUtf8(file.readAll()))) {
            if (!reached.contains(match.captured(1))) {
                reached.insert(match.captured(1));
                queue << match.captured(1);
            }
        }
    }
    for (const QString& page : pages) EXPECT_TRUE(reached.contains(page)) << page.toStdString();
}

QString HelpPage(const QString& name)
{
    QFile file(HelpFolder(ProgramDir()) + "/" + name);
    // ASSERT cannot be used in a function that returns a value, so a missing page is recorded as a
    // failure and the caller goes on with an empty text.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// A control's text as the help names it: without the trailing blanks and colon.
QString NamedInHelp(QString text)
{
    // Blanks and colons may alternate at the end, so each removed colon is followed by another
    // trim: " Port : " becomes "Port :", then "Port".
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':'))) text = text.chopped(1).trimmed();
    return text;
}

// The comparison runs both ways. The text of each visible label or button must occur in the page,
// and the text of each hidden one must not, so a control that is hidden or shown later forces a
// change of the help.
TEST(HelpPages, TheEmailHelpNamesWhatTheDialogShowsAndNothingItHides)
{
    ok::test::ConsoleTestServices t;
    CEmailSetting_Add_Modify dialog(t.Services());
    // A child counts as visible only while its window is shown. Without this every control would
    // be treated as hidden.
    dialog.show();
    const QString help = HelpPage("email-configuration.html");
    EXPECT_TRUE(help.contains(dialog.windowTitle()));
    int named = 0;
    for (const QWidget* widget : dialog.findChildren<QWidget*>()) {
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
        // Widgets that are neither label nor button leave the text empty and are passed over here,
        // as are labels without words.
        if (NamedInHelp(text).isEmpty()) continue;
        if (widget->isVisible()) {
            ++named;
            EXPECT_TRUE(help.contains(NamedInHelp(text))) << text.toStdString();
        } else {
            EXPECT_FALSE(help.contains(NamedInHelp(text))) << "hidden: " << text.toStdString();
        }
    }
    // Guards against a pass with nothing compared, for instance if the labels were no longer
    // found.
    EXPECT_GE(named, 10);
    EXPECT_FALSE(help.contains(QStringLiteral("sender's name"), Qt::CaseInsensitive));
}

TEST(HelpPages, TheDashboardHelpListsTheChartsInThePagesOrder)
{
    ok::test::ConsoleTestServices t;
    CDashBoardReport body(t.Services());
    // The charts get their positions from the layout, so the body needs a size and has to be shown
    // before they are compared.
    body.resize(800, 600);
    body.show();
    QList<const CGraph2DBar*> charts;
    for (int id = 101; id <= 104; ++id) charts.append(body.ChartById(id));
    // Sorts into reading order, by row and then from left to right: charts at (400, 0) and (0,
    // 300) come in that order because the smaller y decides first.
    std::sort(charts.begin(), charts.end(), [](const CGraph2DBar* a, const CGraph2DBar* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    const QString help = HelpPage("dashboard.html");
    // Starting at -1 lets the first title stand at the very beginning. A title that is missing
    // also gives -1, which is never greater than the previous position, so absence and wrong order
    // fail the same check.
    qsizetype previous = -1;
    for (const CGraph2DBar* chart : charts) {
        const qsizetype at = help.indexOf(chart->m_strTitle);
        EXPECT_GT(at, previous) << chart->m_strTitle.toStdString();
        previous = at;
    }
}

// The phrases are looked up in the raw page source, so a line break or a tag put inside one of
// them would fail the test although the page reads the same.
TEST(HelpPages, AlertTimeAndCertificateTrustAreExplained)
{
    EXPECT_TRUE(
        HelpPage("alert-configuration.html").contains(QStringLiteral("local time of the computer the scheduler")));
    for (const char* page : {"add-domain.html", "scheduler-service.html"}) {
        const QString help = HelpPage(QString::fromLatin1(page));
        EXPECT_TRUE(help.contains(QStringLiteral("ldap.conf"))) << page;
        EXPECT_TRUE(help.contains(QStringLiteral("LDAPTLS_CACERT"))) << page;
        EXPECT_TRUE(help.contains(QStringLiteral("scheduler"))) << page;
    }
}

// The user names that TEXT offers: the quoted forms (between OPEN and CLOSE
// marks) of its part from FROM up to UNTIL.
QStringList OfferedForms(const QString& text, const QString& from, const QString& until, const QString& mark)
{
    const qsizetype start = text.indexOf(from);
    EXPECT_GE(start, 0) << from.toStdString();
    // Runs from the start of FROM up to, but not including, the first UNTIL after it, so forms
    // quoted elsewhere in the text are not collected.
    const QString part = text.mid(start, text.indexOf(until, start) - start);
    QStringList forms;
    // The mark is escaped because it is taken literally. "<i>" is closed by "</i>", while a
    // backtick closes itself. Each match uses up its closing mark, so the words between two quoted
    // forms are not mistaken for a form.
    const QRegularExpression quoted(QRegularExpression::escape(mark) + "([^<`]+)" +
                                    QRegularExpression::escape(mark == "<i>" ? QStringLiteral("</i>") : mark));
    for (const QRegularExpressionMatch& match : quoted.globalMatch(part)) forms << match.captured(1);
    return forms;
}

// The README and the add-domain help offer just the user names that the
// first-run page (and the add-domain dialog, with the same checks) takes,
// and the README counts the programs it lists.
TEST(HelpPages, TheReadmeAndTheHelpOfferTheUserNamesThePageTakes)
{
    QFile file(QStringLiteral(OK_README_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(file.readAll());
    // The two sources quote differently: the README uses backticks and ends the passage with a
    // semicolon, the help page uses italics and ends it at a parenthesis. Rewording either passage
    // means changing these strings too.
    const QStringList offered[] = {
        OfferedForms(readme, "a directory user (", ";", "`"),
        OfferedForms(HelpPage("add-domain.html"), "Type a directory user name as", "(", "<i>"),
    };
    for (const QStringList& forms : offered) {
        // Also catches a passage that was not found properly, since with no forms the loop below
        // would check nothing.
        EXPECT_EQ(forms.size(), 2) << forms.join(" | ").toStdString();
        for (const QString& form : forms) {
            // The domain and the password stay the same for every form, so an error that differs
            // between forms can only come from the user name.
            const ConnectionFields fields = TrimConnectionFields("sales", form, "Secret1!");
            EXPECT_EQ(CheckConnectionFields(fields), ConnectionFieldError::None) << form.toStdString();
        }
    }

    // "N programs share one data folder:" and one item per program under it.
    const QRegularExpression count(
        QStringLiteral("\\n(\\w+) programs share one data folder:\\n\\n((?:(?:- |  ).*\\n)+)"));
    // The first group is the number word, the second the whole list, made of lines that begin with
    // "- " or with two blanks for a continued item.
    const QRegularExpressionMatch programs = count.match(readme);
    ASSERT_TRUE(programs.hasMatch());
    const QStringList numbers = {"One", "Two", "Three", "Four", "Five"};
    // Counts only the lines that begin an item. With "Three" at index 2 the word gives 3, and a
    // word outside the list gives -1 + 1 = 0, which no list with an item can equal.
    const qsizetype items = programs.captured(2).split(QLatin1Char('\n')).filter(QRegularExpression("^- ")).size();
    EXPECT_EQ(numbers.indexOf(programs.captured(1)) + 1, items) << programs.captured(0).toStdString();
}

TEST(HelpWindow, OpensAtTheTopicAndClosesTheOneOpenBefore)
{
    ok::test::ScriptedMessageSink sink;
    HelpWindowViewer viewer(ProgramDir(), sink);
    viewer.ShowHelp(kHelpTopicAddDomain);
    QList<CHelpWindow*> open = VisibleHelpWindows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0)->windowTitle(), "Help- Ostrik Kestrana");
    EXPECT_TRUE(open.at(0)->Browser()->source().path().endsWith("/add-domain.html"));
    EXPECT_FALSE(open.at(0)->Browser()->toPlainText().isEmpty());

    // The same viewer is used again, and the count of one afterwards shows that it closed the
    // earlier window instead of adding to it.
    viewer.ShowHelp(kHelpTopicScheduledReport);
    open = VisibleHelpWindows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.at(0)->Browser()->source().path().endsWith("/scheduled-reports.html"));
    EXPECT_TRUE(sink.Shown().isEmpty());
    // The window would otherwise still be visible in the next test, which expects to find exactly
    // one.
    open.at(0)->close();
}

TEST(HelpWindow, EscapeAndCtrlWCloseIt)
{
    ok::test::ScriptedMessageSink sink;
    HelpWindowViewer viewer(ProgramDir(), sink);
    for (const auto& [key, modifiers] :
         {std::pair(Qt::Key_Escape, Qt::NoModifier), std::pair(Qt::Key_W, Qt::ControlModifier)}) {
        viewer.ShowHelp(kHelpContents);
        const QList<CHelpWindow*> open = VisibleHelpWindows();
        ASSERT_EQ(open.size(), 1);
        // A guarded pointer turns null when the window is deleted, which is what the end of the
        // loop checks.
        QPointer<CHelpWindow> help = open.at(0);
        ASSERT_TRUE(ok::test::ActivateWindow(help));
        // The key goes to the text browser inside the window, where a reader's focus would be, so
        // closing must work even though a child gets the key first.
        QTest::keyClick(help->Browser(), key, modifiers);
        EXPECT_TRUE(VisibleHelpWindows().isEmpty()) << QKeySequence(key | modifiers).toString().toStdString();
        // Closing only schedules the deletion. Such events wait for the event loop, so they are
        // delivered here by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(help.isNull());
    }
}

// Opened over a modal dialog (F1 in it), the help belongs to that dialog,
// which would otherwise block it; when the dialog ends, or is deleted, the
// help stays open where it was: under the dialog below, then on its own.
TEST(HelpWindow, OpenedOverADialogOutlivesIt)
{
    ok::test::ScriptedMessageSink sink;
    HelpWindowViewer viewer(ProgramDir(), sink);
    QDialog outer;
    outer.setModal(true);
    outer.show();
    // Held by pointer so that it can be destroyed in the middle of the test while the outer dialog
    // lives on. Its destructor takes it off the outer dialog's children, so it is not deleted
    // twice.
    auto inner = std::make_unique<QDialog>(&outer);
    inner->setModal(true);
    inner->show();
    ASSERT_EQ(QApplication::activeModalWidget(), inner.get());

    viewer.ShowHelp(kHelpTopicScheduledReport);
    const QList<CHelpWindow*> open = VisibleHelpWindows();
    ASSERT_EQ(open.size(), 1);
    QPointer<CHelpWindow> help = open.at(0);
    EXPECT_EQ(help->parentWidget(), inner.get());
    // Moves the window off the place it opened at, so that a window put back to its default
    // position by a change of parent would be noticed.
    help->move(help->pos() + QPoint(40, 30));
    const QRect place = help->geometry();

    // Qt deletes a widget's children along with it, so the help must have been handed to the outer
    // dialog before that point.
    inner.reset();
    // Lets any deletion already scheduled take place, so that a help window about to vanish does
    // not pass as alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->parentWidget(), &outer);
    EXPECT_EQ(help->geometry(), place);
    EXPECT_TRUE(help->Browser()->source().path().endsWith("/scheduled-reports.html"));

    // Here the dialog only ends and is not deleted, the other of the two ways in which the help
    // can lose its owner.
    outer.reject();
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->parentWidget(), nullptr);
    EXPECT_EQ(help->geometry(), place);
    help->close();
}

TEST(HelpWindow, AMissingHelpFileIsAClearMessage)
{
    // A folder without any help pages. No window may be left on screen, and the reason goes to the
    // message sink.
    ok::test::TempDir empty;
    ok::test::ScriptedMessageSink sink;
    HelpWindowViewer viewer(empty.Path(), sink);
    viewer.ShowHelp(kHelpContents);
    EXPECT_TRUE(VisibleHelpWindows().isEmpty());
    ASSERT_EQ(sink.Shown().size(), 1);
    EXPECT_EQ(sink.Shown().at(0).kind, MessageKind::Error);
    EXPECT_TRUE(sink.Shown().at(0).text.startsWith("The help file cannot be found:"));
}

}  // namespace
}  // namespace ok::console
