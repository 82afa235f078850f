#include <gtest/gtest.h>

#include "OstrikKestrana/controls/CGenericListCtrl.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QTest>

namespace ok::console {
namespace {

class GenericListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setHeaderLabels({"Name", "Distinguished name"});
        list.resize(400, 300);
        list.show();
        QCoreApplication::processEvents();
    }
    void AddRows(const QStringList& names, bool checked = false)
    {
        for (const QString& name : names) {
            auto* item = new QTreeWidgetItem(QStringList{name, "OU=" + name});
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
            list.addTopLevelItem(item);
        }
    }
    // A screen point of the header, given in the header's own coordinates.
    QPoint HeaderPoint(int x, int y) const { return list.header()->mapToGlobal(QPoint(x, y)); }
    QStringList Column0() const
    {
        QStringList texts;
        for (int i = 0; i < list.topLevelItemCount(); ++i) texts << list.topLevelItem(i)->text(0);
        return texts;
    }
    int CheckedRows() const
    {
        int n = 0;
        for (int i = 0; i < list.topLevelItemCount(); ++i) n += list.topLevelItem(i)->checkState(0) == Qt::Checked;
        return n;
    }

    CGenericListCtrl list;
};

TEST_F(GenericListCtrlTest, HeaderBoxChecksAndClearsEveryRowOnlyOnTheBox)
{
    AddRows({"a", "b", "c"});
    EXPECT_FALSE(list.IsPointOnHeaderCheckBox(HeaderPoint(5, 8)));  // no box before InitCheckAllHeader
    list.InitCheckAllHeader();
    list.InitCheckAllHeader();  // again: nothing changes
    EXPECT_EQ(list.headerItem()->text(0).count("Name"), 1);

    // The box is left 3..13, top 5..14 of header column 0.
    for (const QPoint outside : {QPoint(2, 8), QPoint(14, 8), QPoint(5, 4), QPoint(5, 15), QPoint(60, 8)}) {
        EXPECT_FALSE(list.IsPointOnHeaderCheckBox(HeaderPoint(outside.x(), outside.y())));
        list.ToggleCheckAll(HeaderPoint(outside.x(), outside.y()));
        EXPECT_EQ(CheckedRows(), 0);
    }
    ASSERT_TRUE(list.IsPointOnHeaderCheckBox(HeaderPoint(3, 5)));
    ASSERT_TRUE(list.IsPointOnHeaderCheckBox(HeaderPoint(13, 14)));
    list.ToggleCheckAll(HeaderPoint(8, 10));
    EXPECT_TRUE(list.IsHeaderChecked());
    EXPECT_EQ(CheckedRows(), 3);
    list.ToggleCheckAll(HeaderPoint(8, 10));
    EXPECT_FALSE(list.IsHeaderChecked());
    EXPECT_EQ(CheckedRows(), 0);
}

TEST_F(GenericListCtrlTest, HeaderBoxFollowsTheRows)
{
    list.InitCheckAllHeader();
    list.SyncCheckAllHeader();  // empty list: empty box
    EXPECT_FALSE(list.IsHeaderChecked());
    AddRows({"a", "b"}, true);
    list.SyncCheckAllHeader();
    EXPECT_TRUE(list.IsHeaderChecked());

    // A row's own box clicked: the header follows on the button-up.
    const QRect row = list.visualItemRect(list.topLevelItem(1));
    const QPoint box(row.left() + 10, row.center().y());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box);
    if (list.topLevelItem(1)->checkState(0) == Qt::Checked) {
        // The style put the box elsewhere: change the mark by code as an owner does.
        list.topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
    }
    EXPECT_FALSE(list.IsHeaderChecked());

    // The space bar toggles the current row; the header follows on the key-up.
    list.setCurrentItem(list.topLevelItem(1));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Space);
    ASSERT_EQ(list.topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_TRUE(list.IsHeaderChecked());
}

TEST_F(GenericListCtrlTest, SortIsStableByUpperCasedTextAndClearsTheMarks)
{
    AddRows({"b", "a", "A", ""}, true);
    list.topLevelItem(1)->setText(1, "first a");
    list.topLevelItem(2)->setText(1, "second A");
    list.SortByColumn(0, true);
    EXPECT_EQ(Column0(), QStringList({"", "a", "A", "b"}));
    EXPECT_EQ(list.topLevelItem(1)->text(1), "first a");  // the other texts travel with the row
    EXPECT_EQ(CheckedRows(), 0);
    list.SortByColumn(0, false);
    EXPECT_EQ(Column0(), QStringList({"b", "a", "A", ""}));
}

TEST_F(GenericListCtrlTest, HeaderClicksSortUnlessTheColumnIsLocked)
{
    AddRows({"b", "c", "a"});
    const auto clickHeader = [this](int column) {
        const int x = list.header()->sectionViewportPosition(column) + 60;
        QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, QPoint(x, 8));
    };
    list.m_nLockedColumn = 255;
    clickHeader(0);
    clickHeader(1);
    EXPECT_EQ(Column0(), QStringList({"b", "c", "a"}));
    EXPECT_FALSE(list.header()->isSortIndicatorShown());

    list.m_nLockedColumn = 1;
    clickHeader(1);
    EXPECT_EQ(Column0(), QStringList({"b", "c", "a"}));
    clickHeader(0);
    EXPECT_EQ(Column0(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(list.SortedColumn(), 0);
    clickHeader(0);  // the next click on the same column sorts descending
    EXPECT_EQ(Column0(), QStringList({"c", "b", "a"}));
    clickHeader(1);  // locked: the arrow stays where it was
    EXPECT_EQ(list.header()->sortIndicatorSection(), 0);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(GenericListCtrlTest, CellTipShowsTheFullTextBelow2048CharactersAndNotAfterAKey)
{
    AddRows({QString(2047, 'x'), QString(2048, 'y')});
    // Points in column 0 (column 1 holds "OU=" and the name: too long for a tip).
    const QPoint first(30, list.visualItemRect(list.topLevelItem(0)).center().y());
    const QPoint second(30, list.visualItemRect(list.topLevelItem(1)).center().y());
    EXPECT_EQ(list.ToolTipTextAt(first).size(), 2047);
    EXPECT_TRUE(list.ToolTipTextAt(second).isEmpty());
    EXPECT_TRUE(list.ToolTipTextAt(QPoint(5, 290)).isEmpty());  // below the rows

    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_TRUE(list.ToolTipTextAt(first).isEmpty());
    QTest::mouseMove(list.viewport(), first + QPoint(1, 0));
    QMouseEvent move(QEvent::MouseMove, QPointF(first), list.viewport()->mapToGlobal(QPointF(first + QPoint(3, 0))),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &move);
    EXPECT_EQ(list.ToolTipTextAt(first).size(), 2047);
}

TEST(SortableStringArray, ComparesCodeUnitByCodeUnit)
{
    EXPECT_LT(CSortableStringArray::CompareAscending("AB", "ABC"), 0);
    EXPECT_EQ(CSortableStringArray::CompareAscending("AB", "AB"), 0);
    EXPECT_LT(CSortableStringArray::CompareAscending("B", "a"), 0);  // 'B' (66) before 'a' (97)
    EXPECT_GT(CSortableStringArray::CompareDescending("AB", "ABC"), 0);
}

// Accessibility tools see the header box as a check box of the list's
// window, with its state, that checks or clears every row as a click does.
TEST(GenericListCtrlHeaderBox, IsACheckBoxWithItsStateForAccessibilityTools)
{
    QWidget window;
    auto* list = new CGenericListCtrl(&window);
    list->setHeaderLabels({"OU Name", "OU DN"});
    list->InitCheckAllHeader();
    list->setGeometry(10, 20, 380, 260);
    window.resize(400, 300);
    window.show();
    QCoreApplication::processEvents();

    QAccessibleInterface* box = nullptr;
    QAccessibleInterface* windowFace = QAccessible::queryAccessibleInterface(&window);
    for (int i = 0; i < windowFace->childCount(); ++i) {
        if (windowFace->child(i)->role() == QAccessible::CheckBox) box = windowFace->child(i);
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), "OU Name");
    EXPECT_FALSE(box->state().checked);
    // It lies over the painted box.
    const QRect painted(list->header()->mapToGlobal(CheckAllHeader::BoxRect().topLeft()),
                        CheckAllHeader::BoxRect().size());
    EXPECT_TRUE(box->rect().contains(painted.center()));

    // Without rows it changes nothing.
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(list->IsHeaderChecked());
    EXPECT_FALSE(box->state().checked);

    for (const char* name : {"East", "West"}) {
        auto* row = new QTreeWidgetItem(QStringList{name});
        row->setCheckState(0, Qt::Unchecked);
        list->addTopLevelItem(row);
    }
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(list->IsHeaderChecked());
    EXPECT_TRUE(box->state().checked);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
    // It follows the rows' own marks.
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    list->SyncCheckAllHeader();
    EXPECT_FALSE(box->state().checked);
    // A disabled list's box is disabled too.
    list->setEnabled(false);
    EXPECT_TRUE(box->state().disabled);
}

// A keyboard user reaches the header box with Tab from the list, and Space
// checks and clears every row as a click on the box does.
TEST(GenericListCtrlHeaderBox, TabFromTheListReachesItAndSpaceTogglesEveryRow)
{
    QWidget window;
    auto* list = new CGenericListCtrl(&window);
    list->setHeaderLabels({"OU Name", "OU DN"});
    list->InitCheckAllHeader();
    list->setGeometry(10, 20, 380, 260);
    for (const char* name : {"East", "West"}) {
        auto* row = new QTreeWidgetItem(QStringList{name});
        row->setCheckState(0, Qt::Unchecked);
        list->addTopLevelItem(row);
    }
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();

    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Tab);
    QCheckBox* box = list->HeaderCheckBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(list->IsHeaderChecked());
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Checked);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_FALSE(list->IsHeaderChecked());
    EXPECT_EQ(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
}

}  // namespace
}  // namespace ok::console
