/*
 * Draws and lays out the frame the wizard's pages share: a header band above a body layout, and an
 * optional arrow beside one control. SetUpHeader fills the header members, and CreateHeaderTitles
 * turns them into labels, margins and geometry; a resize repeats only the geometry. The body's top
 * margin, the labels and the painting all depend on m_nHeaderHeight, so CreateHeaderTitles must
 * run again after that height changes. Derived pages end their validation in Passes.
 */
#include "OstrikKestrana/schedules/CPropertyPageExGen.h"

#include "OstrikKestrana/controls/AccessibleNames.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ok::console {

namespace {

constexpr int kArrowWidth = 18;
constexpr int kArrowHeight = 15;

}  // namespace

CPropertyPageExGen::CPropertyPageExGen(QWidget* parent) : QWizardPage(parent)
{
    m_body = new QVBoxLayout(this);
    // The 30 pixels on the left leave room for the arrow, which starts 20 pixels left of its
    // control.
    m_body->setContentsMargins(30, m_nHeaderHeight + 8, 12, 8);
    m_clrBody = palette().color(QPalette::Button);
}

void CPropertyPageExGen::CreateHeaderTitles()
{
    if (m_pTitle == nullptr) {
        m_pTitle = new QLabel(this);
        m_pTitle->setObjectName(QStringLiteral("headerTitle"));
        m_pSubTitle = new QLabel(this);
        m_pSubTitle->setObjectName(QStringLiteral("headerSubTitle"));
        m_pSubTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_pSubTitle->setWordWrap(true);
    }
    QString face = m_strTitleFontFace;
    QFont title;
    // The face name carries the weight: "Verdana Bold" loses its last five characters and becomes
    // the family "Verdana" with bold set.
    if (face.endsWith(QLatin1String(" Bold"))) {
        face.chop(5);
        title.setBold(true);
    }
    title.setFamily(face);
    title.setPointSizeF(m_nTitleFontSize / 10.0);
    m_pTitle->setFont(title);
    m_pTitle->setText(m_strTitle);
    QFont subtitle(QStringLiteral("MS Sans Serif"));
    subtitle.setPointSize(8);
    m_pSubTitle->setFont(subtitle);
    m_pSubTitle->setText(m_strSubTitle);
    // The height may differ from the one the constructor used: with SetUpHeader's 60 the body
    // starts at 68, not at the default 88.
    m_body->setContentsMargins(30, m_nHeaderHeight + 8, 12, 8);
    PlaceHeader();
    m_pTitle->show();
    m_pSubTitle->show();
}

void CPropertyPageExGen::SetUpHeader(const QString& title, const QString& subtitle)
{
    m_nHeaderHeight = 60;
    m_strTitle = title;
    m_strTitleFontFace = QStringLiteral("Verdana Bold");
    m_nTitleFontSize = 120;
    m_strSubTitle = subtitle;
    CreateHeaderTitles();
    // The page's lists are known by its title.
    NameViewsAfter(this, title);
}

void CPropertyPageExGen::AddHeading(const QString& text)
{
    m_body->addWidget(new QLabel(text, this));
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    m_body->addWidget(rule);
}

void CPropertyPageExGen::PlaceHeader()
{
    // A resize can arrive before CreateHeaderTitles has made the labels.
    if (m_pTitle == nullptr) return;
    const int w = width();
    // The labels are in no layout, so they are placed by hand. Both corners belong to the
    // rectangle: with a height of 60 the subtitle covers rows 35 to 57, clear of the rule at row
    // 59.
    m_pTitle->setGeometry(QRect(QPoint(5, 8), QPoint(w - 5, 32)));
    m_pSubTitle->setGeometry(QRect(QPoint(20, 35), QPoint(w - 5, m_nHeaderHeight - 3)));
}

bool CPropertyPageExGen::Passes(MessageSink& sink, const PageCheck& check)
{
    if (check.Passed()) return true;
    sink.Show(this, check.kind, check.message);
    // The focus is a child's object name, so renaming a control breaks this link; an unmatched
    // name leaves the focus alone.
    if (!check.focus.isEmpty()) {
        if (auto* focus = findChild<QWidget*>(check.focus)) focus->setFocus();
    }
    return false;
}

QRect CPropertyPageExGen::ArrowRect() const
{
    if (m_pMarkedControl == nullptr) return {};
    // mapTo also handles a control nested in a group box. A control at x 54 gets an arrow from 34
    // to 51, which leaves a gap of two pixels.
    const QPoint at = m_pMarkedControl->mapTo(this, QPoint(0, 0));
    return QRect(at.x() - 20, at.y(), kArrowWidth, kArrowHeight);
}

void CPropertyPageExGen::resizeEvent(QResizeEvent* event)
{
    QWizardPage::resizeEvent(event);
    PlaceHeader();
}

void CPropertyPageExGen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(QRect(0, m_nHeaderHeight, client.width(), client.height() - m_nHeaderHeight), m_clrBody);
    painter.fillRect(QRect(0, 0, client.width(), m_nHeaderHeight), m_clrHeader);
    // The rule takes the band's last row, so it must be painted after the band.
    painter.fillRect(QRect(0, m_nHeaderHeight - 1, client.width(), 1), Qt::black);
    const QRect arrow = ArrowRect();
    if (arrow.isEmpty()) return;
    // A blue arrow pointing right: a shaft and a head.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 70, 200));
    const int mid = arrow.top() + arrow.height() / 2;
    const QPolygon shape({QPoint(arrow.left(), mid - 3), QPoint(arrow.left() + 9, mid - 3),
                          QPoint(arrow.left() + 9, arrow.top()), QPoint(arrow.right(), mid),
                          QPoint(arrow.left() + 9, arrow.bottom()), QPoint(arrow.left() + 9, mid + 3),
                          QPoint(arrow.left(), mid + 3)});
    painter.drawPolygon(shape);
}

}  // namespace ok::console
