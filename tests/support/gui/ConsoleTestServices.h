#pragma once
// Test doubles of the console's seams and one object that owns them all and
// hands out a ConsoleServices. Queue the answers, drive the widgets, then read
// what was shown:
//
//   ok::test::ConsoleTestServices t;
//   t.sink.Answer(QMessageBox::Yes);
//   frame.OnRemoveDomain();                  // built with t.Services()
//   EXPECT_EQ(t.sink.Shown().at(0).text, "Do you want to remove domain: \nSALES");
//
// No modal ever opens: the sink and the runner answer at once.

#include "OstrikKestrana/core/ActiveDomain.h"
#include "OstrikKestrana/core/ConsoleServices.h"
#include "OstrikKestrana/core/FrameSeams.h"
#include "support/TestClock.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>

namespace ok::test {

struct ShownMessage {
    ok::console::MessageKind kind;
    QString text;
};

class ScriptedMessageSink final : public ok::console::MessageSink {
public:
    // The next message is answered with BUTTON.
    void Answer(QMessageBox::StandardButton button) { m_answers.push_back(button); }
    QMessageBox::StandardButton Show(QWidget* parent, ok::console::MessageKind kind, const QString& text) override;

    const QList<ShownMessage>& Shown() const { return m_shown; }
    QStringList Texts() const;
    // Messages shown after the queued answers ran out (answered OK, or No to a question).
    int Unanswered() const { return m_unanswered; }
    void Clear();

private:
    std::deque<QMessageBox::StandardButton> m_answers;
    QList<ShownMessage> m_shown;
    int m_unanswered = 0;
};

class ScriptedDialogRunner final : public ok::console::DialogRunner {
public:
    using Script = std::function<int(QDialog&)>;
    // The next dialog is answered by SCRIPT (which may fill in its fields).
    void Answer(Script script) { m_scripts.push_back(std::move(script)); }
    void Answer(int result)
    {
        m_scripts.push_back([result](QDialog&) { return result; });
    }
    int Run(QDialog& dialog) override;

    // Object names of the dialogs run, in order.
    const QStringList& Ran() const { return m_ran; }
    int Unanswered() const { return m_unanswered; }

private:
    std::deque<Script> m_scripts;
    QStringList m_ran;
    int m_unanswered = 0;
};

class RecordingShellOpener final : public ok::console::ShellOpener {
public:
    bool Open(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

class RecordingHelpViewer final : public ok::console::HelpViewer {
public:
    void ShowHelp(int topic) override { topics.append(topic); }
    QList<int> topics;
};

// One tab whose label the test gives (a function, so it may follow the
// test's own state); no tab while the function is missing.
class ScriptedDomainTabs final : public ok::console::DomainTabsSeam {
public:
    int GetActiveTab() const override { return label ? 0 : -1; }
    QString GetTabLabel(int) const override { return label ? label() : QString(); }
    QString GetTabFolder(int) const override { return folder; }

    std::function<QString()> label;
    QString folder;
};

class ConsoleTestServices {
public:
    ConsoleTestServices();
    // Services pointing at the doubles below; no service control.
    const ok::console::ConsoleServices& Services() const { return m_services; }
    ok::console::ConsoleServices& Services() { return m_services; }

    ScriptedMessageSink sink;
    ScriptedDialogRunner runner;
    RecordingShellOpener shell;
    RecordingHelpViewer help;
    TestClock clock;
    QStringList journal;  // the lines meant for standard error
    // The services' active domain reads the main frame's tab control, as in
    // the program, until a test scripts the active tab here.
    ok::console::ActiveDomain activeDomain;
    ScriptedDomainTabs tabs;
    void ScriptActiveDomain(std::function<QString()> label)
    {
        tabs.label = std::move(label);
        activeDomain.ReadTabsOf(&tabs);
    }
    void ScriptActiveDomain(const QString& label)
    {
        ScriptActiveDomain([label] { return label; });
    }

private:
    ok::console::ConsoleServices m_services;
};

}  // namespace ok::test
