#include "OstrikKestrana/core/DesktopSeams.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QPointer>

#include <cstdio>

namespace ok::console {
namespace {

const char* KindName(MessageKind kind)
{
    switch (kind) {
        case MessageKind::Error: return "error";
        case MessageKind::Question: return "question";
        case MessageKind::Information: return "information";
        case MessageKind::Exclamation: return "exclamation";
        case MessageKind::Plain: break;
    }
    return "message";
}

// Gives the focus back to the control that had it when a message box or a
// dialog opened, once that closes: the window system need not give the
// opener's window the focus again (nor does every platform), and without it
// the keyboard user would be left with no focus at all.
class FocusReturn {
public:
    FocusReturn() : m_opener(QApplication::focusWidget()) {}
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;
    ~FocusReturn()
    {
        if (m_opener == nullptr || !m_opener->isVisible()) return;
        QWidget* window = m_opener->window();
        if (!window->isActiveWindow()) window->activateWindow();
        if (m_opener->isEnabled()) m_opener->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<QWidget> m_opener;
};

}  // namespace

QMessageBox::StandardButton QMessageBoxSink::Show(QWidget* parent, MessageKind kind, const QString& text)
{
    const FocusReturn focusReturn;
    const QString caption = QString::fromLatin1(kMessageCaption);
    switch (kind) {
        case MessageKind::Error: return QMessageBox::critical(parent, caption, text);
        case MessageKind::Question:
            return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        case MessageKind::Information: return QMessageBox::information(parent, caption, text);
        case MessageKind::Exclamation: return QMessageBox::warning(parent, caption, text);
        case MessageKind::Plain: break;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton StderrMessageSink::Show(QWidget*, MessageKind kind, const QString& text)
{
    std::fprintf(stderr, "%s (%s): %s\n", kMessageCaption, KindName(kind), text.toLocal8Bit().constData());
    std::fflush(stderr);
    return kind == MessageKind::Question ? QMessageBox::No : QMessageBox::Ok;
}

int ExecDialogRunner::Run(QDialog& dialog)
{
    const FocusReturn focusReturn;
    return dialog.exec();
}

bool DesktopShellOpener::Open(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace ok::console
