#pragma once

// Small builders the settings pages and dialogs share: named controls, a
// buddy label for every edit, a button row, a separator line.

#include <QList>
#include <QString>

class QBoxLayout;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace ok::console {

QLineEdit* NamedLineEdit(const QString& name, QWidget* parent);
QPushButton* NamedButton(const QString& text, const QString& name, QWidget* parent);
// Adds TEXT as the buddy label of FIELD; returns the label.
QLabel* AddBuddyRow(QFormLayout* form, const QString& text, QWidget* field);
QFrame* Separator(QWidget* parent);
// "OK" (the default button, "buttonOk") and "Cancel" ("buttonCancel"); Enter
// presses whichever of the two has the focus.
struct OkCancelButtons {
    QPushButton* ok;
    QPushButton* cancel;
};
OkCancelButtons MakeOkCancel(QWidget* parent);
// The buttons right-aligned.
QHBoxLayout* ButtonRow(const QList<QPushButton*>& buttons);
// A bold title or subtitle ("Verdana"/"Arial" map to DejaVu Sans).
QLabel* HeadingLabel(const QString& text, const QString& name, const QString& family, int pixelSize, QWidget* parent);

}  // namespace ok::console
