/*
 * Creates the small controls that the settings pages and dialogs have in common. The widgets
 * belong to the parent passed in and carry object names where one is given, so they can be found
 * by name.
 */
#include "OstrikKestrana/settings/SettingsWidgets.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ok::console {

QLineEdit* NamedLineEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QPushButton* NamedButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QLabel* AddBuddyRow(QFormLayout* form, const QString& text, QWidget* field)
{
    // The label takes the field's parent, so FIELD should have its parent before this call.
    auto* label = new QLabel(text, field->parentWidget());
    // With an "&" in TEXT, the label's shortcut moves the focus to the field.
    label->setBuddy(field);
    form->addRow(label, field);
    return label;
}

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

OkCancelButtons MakeOkCancel(QWidget* parent)
{
    OkCancelButtons buttons{NamedButton(QStringLiteral("OK"), QStringLiteral("buttonOk"), parent),
                            NamedButton(QStringLiteral("Cancel"), QStringLiteral("buttonCancel"), parent)};
    buttons.ok->setDefault(true);
    return buttons;
}

QHBoxLayout* ButtonRow(const QList<QPushButton*>& buttons)
{
    // The row has no parent yet; the caller must add it to a layout, which then owns it.
    auto* row = new QHBoxLayout;
    // The stretch in front takes up the spare width and pushes the buttons to the right.
    row->addStretch(1);
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

QLabel* HeadingLabel(const QString& text, const QString& name, const QString& family, int pixelSize, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font(family);
    // A size in pixels stays the same whatever the screen's font resolution.
    font.setPixelSize(pixelSize);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace ok::console
