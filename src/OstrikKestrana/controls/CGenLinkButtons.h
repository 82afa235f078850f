#pragma once

// The console's link-style button: an optional small picture before its
// text, and a click that opens nothing but posts a LinkClickedEvent (the
// button's control id) to the object its owner chose.

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace ok::console {

// Posted to the notify target of a link button.
class LinkClickedEvent final : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 101);
    explicit LinkClickedEvent(int controlId) : QEvent(kType), m_controlId(controlId) {}
    int ControlId() const { return m_controlId; }

private:
    int m_controlId;
};

// The picture with the key colour made transparent. KEY 0 (or invalid)
// stands for the colour of the picture's top-left pixel, so every pixel of
// that colour becomes transparent, also inside the picture.
QImage CreateTransparentImage(const QImage& picture, QRgb key = 0);

class CGenLinkButtons : public QPushButton {
    Q_OBJECT
public:
    explicit CGenLinkButtons(int controlId, const QString& text = QString(), QWidget* parent = nullptr);

    int ControlId() const { return m_nID; }

    // The picture becomes the image at RESOURCE (a Qt resource or file path);
    // when it cannot be loaded the button has no bitmap picture.
    void SetLinkBitmap(const QString& resource);
    // The picture becomes the link strip's image (black is transparent).
    void SetStripImage();
    bool HasBitmap() const { return m_bHasBitmap; }
    bool HasStripImage() const { return m_bHasStripImage; }
    bool HasPicture() const { return m_bHasBitmap || m_bHasStripImage; }
    // Where the text starts (22 pixels right of the edge when there is a picture).
    int TextLeft() const { return HasPicture() ? 22 : 0; }

    // The target of the click; null posts nothing.
    QPointer<QObject> m_pNotifyWnd;
    // The click is posted only while this is set.
    bool m_bNotify = true;

    // The click: repaint at once and post the control id to the target.
    void OnClicked();

    // The background behind the link (none: transparent) and a size that
    // fits picture and text.
    void SetFaceColor(const QColor& colour);
    void SizeToContent() { resize(sizeHint()); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_nID;
    bool m_bHasBitmap = false;
    bool m_bHasStripImage = false;
    bool m_bHovered = false;
    QColor m_faceColour;
    QPixmap m_picture;
};

}  // namespace ok::console
