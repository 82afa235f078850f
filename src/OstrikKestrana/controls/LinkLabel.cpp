#include "OstrikKestrana/controls/LinkLabel.h"

namespace ok::console {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
}

void LinkLabel::SetLink(const QString& target, const QString& shown)
{
    setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), shown.toHtmlEscaped()));
}

bool LinkLabel::HasLink() const { return text().contains(QLatin1String("<a href=")); }

bool LinkLabel::focusNextPrevChild(bool next)
{
    // Past the label's own link walk: on to the next control at once.
    return QWidget::focusNextPrevChild(next);
}

void LinkLabel::focusInEvent(QFocusEvent* event)
{
    QLabel::focusInEvent(event);
    // The label's link walk from nothing chosen chooses its first link (and
    // with no link at all it would move the focus on, hence the test).
    if (HasLink() && !hasSelectedText()) QLabel::focusNextPrevChild(true);
}

}  // namespace ok::console
