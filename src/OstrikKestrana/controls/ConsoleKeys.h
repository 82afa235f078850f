#pragma once

// The keys whose work the console fixes itself, beyond what the toolkit does:
// Esc that does nothing in the dialogs made so, Enter on a page's focused
// button, Alt combinations that go nowhere while the focus is in an area.

#include <QObject>

class QKeyEvent;
class QWidget;

namespace ok::console {

// A plain Esc: no modifier but the keypad's.
bool IsPlainEscape(const QKeyEvent& event);
// Return or Enter with no modifier but the keypad's.
bool IsPlainEnter(const QKeyEvent& event);

// For the dialogs in which Esc neither cancels nor closes (Cancel and the
// close box still end them): accepts a plain Esc so that it goes no further,
// and says so. Their keyPressEvent calls it first.
bool SwallowEscape(QKeyEvent* event);

// A page is no dialog, so its buttons do not take Enter by themselves: while
// it lives on PAGE, Enter on a push or tool button of the page that has the
// focus presses it, as Space does. Other keys, and Enter elsewhere, go on as
// before.
class EnterPressesFocusedButton final : public QObject {
    Q_OBJECT
public:
    explicit EnterPressesFocusedButton(QWidget* page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// While the focus is inside AREA, every Alt key combination goes nowhere: no
// menu opens by its mnemonic, no shortcut runs. (A shortcut is offered to the
// focus first; the area takes the offer and then drops the key.)
class AltKeysGoNowhere final : public QObject {
    Q_OBJECT
public:
    explicit AltKeysGoNowhere(QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ok::console
