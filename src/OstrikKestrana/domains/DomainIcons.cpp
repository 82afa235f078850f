/*
 * Draws the small domain pictures in code instead of loading image files. DomainPixmap looks in
 * Qt's pixmap cache first; on a miss Draw paints a rounded square in the colour from Background,
 * DrawGlyph puts a white symbol on it, and the result is stored. A new picture id needs a case in
 * DrawGlyph, or it shows as a plain square in the default colour.
 */
#include "OstrikKestrana/domains/DomainIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace ok::console {
namespace {

void DrawGlyph(QPainter& p, DomainPicture picture, const QRectF& r)
{
    // Glyph coordinates are on a 16 by 16 grid scaled to the square. In a 36-pixel square u is
    // 2.25, so at(4, 3) lies 9 right and 6.75 down from its corner and the pen is 3.15 wide.
    const qreal u = r.width() / 16.0;
    auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * u, r.top() + y * u); };
    QPen pen(Qt::white, 1.4 * u);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (picture) {
        case DomainPicture::Dashboard:
            p.setBrush(Qt::white);
            p.setPen(Qt::NoPen);
            p.drawRect(QRectF(at(3, 9), at(5, 13)));
            p.drawRect(QRectF(at(7, 6), at(9, 13)));
            p.drawRect(QRectF(at(11, 3), at(13, 13)));
            break;
        case DomainPicture::Report:
            for (qreal y : {4.5, 7.0, 9.5, 12.0}) p.drawLine(at(4, y), at(12, y));
            break;
        case DomainPicture::Domain:
        case DomainPicture::DomainLarge:
        case DomainPicture::Tab:
            p.drawRect(QRectF(at(4, 3), at(12, 7)));
            p.drawRect(QRectF(at(4, 9), at(12, 13)));
            // With the round cap a point comes out as a dot as wide as the pen.
            p.drawPoint(at(10, 5));
            p.drawPoint(at(10, 11));
            break;
        case DomainPicture::Email:
            p.drawRect(QRectF(at(3, 4.5), at(13, 11.5)));
            p.drawPolyline(QPolygonF({at(3, 4.5), at(8, 8.5), at(13, 4.5)}));
            break;
        case DomainPicture::Alert: {
            QPainterPath bell;
            bell.moveTo(at(8, 3));
            bell.cubicTo(at(4.5, 3), at(5, 8), at(3.5, 11));
            bell.lineTo(at(12.5, 11));
            bell.cubicTo(at(11, 8), at(11.5, 3), at(8, 3));
            p.setBrush(Qt::white);
            p.drawPath(bell);
            p.drawPoint(at(8, 13));
            break;
        }
        case DomainPicture::Schedule:
            p.drawEllipse(QRectF(at(3, 3), at(13, 13)));
            p.drawLine(at(8, 8), at(8, 5));
            p.drawLine(at(8, 8), at(10.5, 9.5));
            break;
    }
}

QColor Background(DomainPicture picture)
{
    switch (picture) {
        case DomainPicture::Dashboard: return QColor(46, 125, 50);
        case DomainPicture::Report: return QColor(25, 118, 210);
        case DomainPicture::Email: return QColor(239, 108, 0);
        case DomainPicture::Alert: return QColor(198, 40, 40);
        case DomainPicture::Schedule: return QColor(106, 27, 154);
        // Domain, DomainLarge and Tab share this colour, as they share a glyph.
        default: return QColor(69, 90, 100);
    }
}

QPixmap Draw(DomainPicture picture)
{
    const QSize size = picture == DomainPicture::DomainLarge ? QSize(40, 36) : QSize(16, 16);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(size.width(), size.height());
    // Centres the largest square that fits: 40 x 36 gives side 36 at (2, 0), while 16 x 16 is
    // filled whole.
    const QRectF square((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(Background(picture));
    p.drawRoundedRect(square.adjusted(0.5, 0.5, -0.5, -0.5), side / 6.0, side / 6.0);
    DrawGlyph(p, picture, square);
    return pixmap;
}

}  // namespace

QPixmap DomainPixmap(DomainPicture picture)
{
    // Qt's own cache: it goes with the application, never after it.
    const QString key = QStringLiteral("ok-domain-picture-%1").arg(static_cast<int>(picture));
    QPixmap pixmap;
    // Qt may drop cached pixmaps when the cache is full, so a miss can also follow an earlier
    // insert.
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = Draw(picture);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

}  // namespace ok::console
