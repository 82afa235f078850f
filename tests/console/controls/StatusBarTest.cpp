/*
 * Checks a status bar whose panes are found by id or by position: where an insertion lands, how a
 * control registered for a pane follows the pane's rectangle, and that it is deleted with the bar.
 * Reading the ids back in pane order lets one list comparison cover both presence and position.
 * The geometry checks need a shown frame and a run of the event loop.
 */
#include <gtest/gtest.h>

#include "OstrikKestrana/controls/MPCStatusBar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>

namespace ok::console {
namespace {

QList<unsigned> Ids(const MPCStatusBar& bar)
{
    QList<unsigned> ids;
    for (int i = 0; i < bar.GetCount(); ++i) ids << bar.GetPaneInfo(i).nID;
    return ids;
}

TEST(StatusBar, InsertPaneCases)
{
    MPCStatusBar bar;
    ASSERT_TRUE(bar.InsertPane(0, 1));
    EXPECT_EQ(bar.GetPaneInfo(0).cxWidth, 50);
    EXPECT_EQ(bar.GetPaneInfo(0).strText, QString());
    EXPECT_FALSE(bar.InsertPane(0, 1));  // the id exists: nothing changes
    EXPECT_EQ(Ids(bar), QList<unsigned>({1}));

    bar.SetPaneText(0, "ready");
    bar.SetPaneWidth(0, 120);
    const struct {
        int index;
        unsigned id;
        QList<unsigned> ids;
    } cases[] = {
        {1, 2, {1, 2}},        // index equal to the count appends
        {9, 3, {1, 3, 2}},     // past the end: before the last pane
        {0, 4, {4, 1, 3, 2}},  // at the front
    };
    // The cases share one bar and build on each other, so their order matters: from {1}, id 2 is
    // appended, id 3 at index 9 goes before the last pane and gives {1, 3, 2}, and id 4 takes the
    // front.
    for (const auto& c : cases) {
        ASSERT_TRUE(bar.InsertPane(c.index, c.id)) << c.id;
        EXPECT_EQ(Ids(bar), c.ids) << c.id;
    }
    // Texts and widths of the existing panes survive the insertions.
    const int old = bar.CommandToIndex(1);
    EXPECT_EQ(bar.GetPaneInfo(old).strText, "ready");
    EXPECT_EQ(bar.GetPaneInfo(old).cxWidth, 120);
}

TEST(StatusBar, PaneControlFillsItsPaneAndOnlyOnePerPane)
{
    QMainWindow frame;
    auto* bar = new MPCStatusBar(&frame);
    frame.setStatusBar(bar);
    ASSERT_TRUE(bar->InsertPane(0, 1));
    ASSERT_TRUE(bar->InsertPane(1, 2));
    bar->SetPaneInfo(0, 1, kPaneStretch, 100);
    bar->SetPaneWidth(1, 150);
    QPointer<QLabel> control = new QLabel("x", bar);
    EXPECT_FALSE(bar->AddPaneControl(control, 7));  // no such pane
    ASSERT_TRUE(bar->AddPaneControl(control, 2));
    EXPECT_FALSE(bar->AddPaneControl(new QLabel("y", bar), 2));  // the pane has one

    frame.resize(600, 300);
    frame.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(control->geometry(), bar->GetItemRect(1));
    EXPECT_EQ(bar->GetItemRect(1).width(), 150);
    frame.resize(900, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(control->geometry(), bar->GetItemRect(1));
    // Of 900 pixels the fixed pane takes 150, which leaves about 750; the limit of 500 allows for
    // the bar's margins and gaps.
    EXPECT_GT(bar->GetItemRect(0).width(), 500);  // the stretching pane takes the rest
}

TEST(StatusBar, RegisteredControlsGoWithTheBar)
{
    QPointer<QLabel> control;
    {
        MPCStatusBar bar;
        bar.InsertPane(0, 1);
        control = new QLabel("x", &bar);
        ASSERT_TRUE(bar.AddPaneControl(control, 1));
    }
    EXPECT_TRUE(control.isNull());
}

}  // namespace
}  // namespace ok::console
