#pragma once

// The seams as the running program has them: real message boxes, exec() of
// the dialogs, the desktop's opener. When a message box or a dialog closes,
// the control that had the focus before it opened has it again.

#include "OstrikKestrana/core/ConsoleServices.h"

namespace ok::console {

class QMessageBoxSink final : public MessageSink {
public:
    QMessageBox::StandardButton Show(QWidget* parent, MessageKind kind, const QString& text) override;
};

// Writes each message to standard error and answers as a user who presses
// the default button (OK, or No to a question). For runs without anybody at
// the screen (OK_MESSAGE_SINK=stderr).
class StderrMessageSink final : public MessageSink {
public:
    QMessageBox::StandardButton Show(QWidget* parent, MessageKind kind, const QString& text) override;
};

class ExecDialogRunner final : public DialogRunner {
public:
    int Run(QDialog& dialog) override;
};

class DesktopShellOpener final : public ShellOpener {
public:
    bool Open(const QUrl& url) override;
};

}  // namespace ok::console
