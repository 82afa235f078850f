/*
 * Draws a push button as a link with an optional picture, and turns its activation into an event
 * for a chosen object. The two picture setters share one pixmap and a pair of flags, which decide
 * whether size and painting leave room on the left. The clicked signal and the Return and Enter
 * keys all end in OnClicked, which queues the control id for the target. Mouse entry and exit
 * switch the hover flag, from which the next paint picks colour and underline.
 */
#include "OstrikKestrana/controls/CGenLinkButtons.h"

#include "OstrikKestrana/resources/KestranaResources.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace ok::console {
namespace {

const QColor kLinkColour(125, 125, 125);
const QColor kHotLinkColour(0, 102, 204);
constexpr int kPictureSize = 16;
constexpr int kTextIndent = 22;
const char kStripResource[] = ":/kestrana/linkstrip.png";
constexpr int kStripImage = 14;

}  // namespace

QImage CreateTransparentImage(const QImage& picture, QRgb key)
{
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    // A null picture has no top-left pixel to read, so it goes back as it is.
    if (result.isNull()) return result;
    const QRgb keyColour = key == 0 ? result.pixel(0, 0) : key;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (keyColour & 0xFFFFFF)) line[x] = 0;
        }
    }
    return result;
}

CGenLinkButtons::CGenLinkButtons(int controlId, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_nID(controlId)
{
    EnsureKestranaResources();
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Default QPushButton behaviour would also emit clicked() to whoever
    // listens; the owner hears about clicks only through its notify target.
    connect(this, &QPushButton::clicked, this, &CGenLinkButtons::OnClicked);
}

// A failed load clears only the bitmap flag, so a strip image set earlier stays in use.
void CGenLinkButtons::SetLinkBitmap(const QString& resource)
{
    const QImage image(resource);
    m_bHasBitmap = !image.isNull();
    if (m_bHasBitmap) {
        m_bHasStripImage = false;
        m_picture = QPixmap::fromImage(image);
    }
    updateGeometry();
    update();
}

void CGenLinkButtons::SetStripImage()
{
    m_bHasBitmap = false;
    const QImage strip(QString::fromLatin1(kStripResource));
    // Images count from 0, so image 14 covers x = 224 to 239 and the strip must be at least 15 *
    // 16 = 240 pixels wide; a strip that failed to load has width 0 and leaves the button without
    // a picture.
    m_bHasStripImage = strip.width() >= (kStripImage + 1) * kPictureSize;
    if (m_bHasStripImage) {
        const QImage piece = strip.copy(kStripImage * kPictureSize, 0, kPictureSize, kPictureSize);
        // Opaque black is 0xFF000000, not 0: a plain 0 would make the top-left pixel's colour the
        // key.
        m_picture = QPixmap::fromImage(CreateTransparentImage(piece, qRgba(0, 0, 0, 255)));
    }
    updateGeometry();
    update();
}

void CGenLinkButtons::OnClicked()
{
    repaint();
    if (m_bNotify && m_pNotifyWnd) {
        // The event queue owns the event and deletes it; the target handles it later, after this
        // call has returned.
        QCoreApplication::postEvent(m_pNotifyWnd, new LinkClickedEvent(m_nID));
    }
}

void CGenLinkButtons::SetFaceColor(const QColor& colour)
{
    m_faceColour = colour;
    update();
}

QSize CGenLinkButtons::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = TextLeft() + metrics.horizontalAdvance(text()) + 4;
    // With a picture, 50 pixels of text and a font 13 pixels high, this gives 22 + 50 + 4 = 76 by
    // 16 + 4 = 20.
    return {width, std::max(metrics.height(), HasPicture() ? kPictureSize : 0) + 4};
}

void CGenLinkButtons::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_faceColour.isValid()) painter.fillRect(rect(), m_faceColour);
    QFont face = font();
    face.setUnderline(m_bHovered);
    painter.setFont(face);
    painter.setPen(m_bHovered ? kHotLinkColour : kLinkColour);
    QRect textRect = rect().adjusted(TextLeft(), 0, 0, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (HasPicture()) painter.drawPixmap(0, (height() - m_picture.height()) / 2, m_picture);
    if (hasFocus()) {
        // The look's focus frame, as round the other buttons: round picture
        // and text, or the whole button when it shows only its picture.
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.state |= QStyle::State_KeyboardFocusChange;
        frame.backgroundColor = m_faceColour.isValid() ? m_faceColour : palette().color(backgroundRole());
        frame.rect = rect();
        if (!text().isEmpty()) {
            QRect shown = painter.boundingRect(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
            if (HasPicture()) shown |= QRect(QPoint(0, (height() - m_picture.height()) / 2), m_picture.size());
            frame.rect = shown.adjusted(-1, -1, 1, 1) & rect();
        }
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

void CGenLinkButtons::keyPressEvent(QKeyEvent* event)
{
    // Accepted here, the key does not travel on to the parent, where a dialog would press its
    // default button. clicked() is not emitted on this path.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnClicked();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CGenLinkButtons::enterEvent(QEnterEvent* event)
{
    m_bHovered = true;
    update();
    QPushButton::enterEvent(event);
}

void CGenLinkButtons::leaveEvent(QEvent* event)
{
    m_bHovered = false;
    update();
    QPushButton::leaveEvent(event);
}

}  // namespace ok::console
