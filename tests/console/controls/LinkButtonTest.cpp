/*
 * Drives a link button with simulated clicks and keys, collects what reaches its notify target,
 * and then checks the choice of picture and the keying-out of a picture's background. The button
 * posts its event instead of sending it, so the target's list of ids means nothing until
 * processEvents has run. The target keeps the ids in order of arrival and leaves other events to
 * QObject.
 */
#include <gtest/gtest.h>

#include "OstrikKestrana/controls/CGenLinkButtons.h"

#include <QCoreApplication>
#include <QTest>

namespace ok::console {
namespace {

class LinkTarget final : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == LinkClickedEvent::kType) {
            ids.append(static_cast<LinkClickedEvent*>(event)->ControlId());
            return true;
        }
        return QObject::event(event);
    }
    QList<int> ids;
};

TEST(LinkButton, ClickAndEnterPostTheControlIdToTheTarget)
{
    LinkTarget target;
    CGenLinkButtons link(1171, "Save Report");
    link.resize(120, 20);
    link.show();
    link.m_pNotifyWnd = &target;
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_TRUE(target.ids.isEmpty());  // posted: handled after the click
    QCoreApplication::processEvents();
    EXPECT_EQ(target.ids, QList<int>({1171}));
    link.setFocus();
    QTest::keyClick(&link, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.ids, QList<int>({1171, 1171}));
}

TEST(LinkButton, NothingIsPostedWithoutATargetOrWithNotificationOff)
{
    LinkTarget target;
    CGenLinkButtons link(1172, "EMail Report");
    link.show();
    QTest::mouseClick(&link, Qt::LeftButton);
    link.m_pNotifyWnd = &target;
    link.m_bNotify = false;
    QTest::mouseClick(&link, Qt::LeftButton);
    // Without this run of the queue the list would be empty even if an event had been posted, and
    // the check below would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(target.ids.isEmpty());
}

TEST(LinkButton, PictureChoices)
{
    CGenLinkButtons link(1, "Help");
    link.SetLinkBitmap(":/kestrana/no-such-picture.png");
    EXPECT_FALSE(link.HasPicture());
    EXPECT_EQ(link.TextLeft(), 0);
    link.SetStripImage();
    EXPECT_TRUE(link.HasStripImage());
    // 22 is the text's offset beside a picture; without one it was 0 above.
    EXPECT_EQ(link.TextLeft(), 22);
    link.SetLinkBitmap(":/kestrana/savereport.png");
    EXPECT_TRUE(link.HasBitmap());
    EXPECT_FALSE(link.HasStripImage());
    link.SizeToContent();
    EXPECT_GE(link.width(), 22 + QFontMetrics(link.font()).horizontalAdvance("Help"));
    link.SetLinkBitmap(":/kestrana/no-such-picture.png");  // a failed load drops the bitmap
    EXPECT_FALSE(link.HasBitmap());
}

TEST(TransparentPicture, KeyColourZeroMeansTheTopLeftPixelEverywhere)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setPixel(1, 1, qRgb(255, 0, 0));
    picture.setPixel(2, 2, qRgb(0, 0, 0));
    // No key is passed, so the white pixel at (0, 0) supplies it.
    const QImage result = CreateTransparentImage(picture);
    EXPECT_EQ(qAlpha(result.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(result.pixel(3, 3)), 0);
    EXPECT_EQ(qAlpha(result.pixel(2, 1)), 0);  // white inside the picture too
    EXPECT_EQ(result.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(result.pixel(2, 2), qRgb(0, 0, 0));
    // An explicit key colour.
    const QImage black = CreateTransparentImage(picture, qRgb(0, 0, 0));
    // qRgb sets alpha to 255, so this black is 0xff000000 and not the key value 0 that selects the
    // top-left pixel.
    EXPECT_EQ(qAlpha(black.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(black.pixel(0, 0)), 255);
}

}  // namespace
}  // namespace ok::console
