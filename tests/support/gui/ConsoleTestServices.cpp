/*
 * Answers the console's messages and dialogs from queues that a test fills beforehand, first in,
 * first out, and records what was shown; an empty queue gives a default and raises the unanswered
 * count.
 */
#include "support/gui/ConsoleTestServices.h"

namespace ok::test {

QMessageBox::StandardButton ScriptedMessageSink::Show(QWidget*, ok::console::MessageKind kind, const QString& text)
{
    m_shown.append({kind, text});
    if (m_answers.empty()) {
        ++m_unanswered;
        return kind == ok::console::MessageKind::Question ? QMessageBox::No : QMessageBox::Ok;
    }
    const QMessageBox::StandardButton answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QStringList ScriptedMessageSink::Texts() const
{
    QStringList texts;
    for (const ShownMessage& message : m_shown) texts << message.text;
    return texts;
}

void ScriptedMessageSink::Clear()
{
    m_answers.clear();
    m_shown.clear();
    m_unanswered = 0;
}

int ScriptedDialogRunner::Run(QDialog& dialog)
{
    m_ran << dialog.objectName();
    if (m_scripts.empty()) {
        ++m_unanswered;
        return QDialog::Rejected;
    }
    // Taken off the queue before it runs, so a script may open another dialog and that one gets
    // the next answer.
    Script script = std::move(m_scripts.front());
    m_scripts.pop_front();
    return script(dialog);
}

ConsoleTestServices::ConsoleTestServices() : clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)))
{
    // These pointers and the journal's lambda refer to this object's own members, so users of
    // Services() must not outlive it.
    m_services.messages = &sink;
    m_services.dialogs = &runner;
    m_services.shell = &shell;
    m_services.help = &help;
    m_services.clock = &clock;
    m_services.activeDomain = &activeDomain;
    m_services.journal = [this](const QString& line) { journal << line; };
}

}  // namespace ok::test
