#pragma once

// A label that shows one link (an address in the About box, the sender on
// the e-mail page). It is one Tab stop either way: a plain label with links
// keeps Tab and Shift+Tab inside to walk from link to link, and with one
// link Shift+Tab never leaves it. The focus, however it came, takes the
// link, so Enter opens it and the link shows the focus.

#include <QLabel>

namespace ok::console {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // Shows SHOWN as a link to TARGET.
    void SetLink(const QString& target, const QString& shown);
    // True while the text holds a link (not after a plain setText).
    bool HasLink() const;

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
};

}  // namespace ok::console
