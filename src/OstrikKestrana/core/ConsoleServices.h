#pragma once

// The console's seams: everything a page does that a test must answer or
// watch (message boxes, modal dialogs, opening addresses and files, help,
// time, the scheduler service, the directory, the active domain) goes
// through ONE struct, ConsoleServices.
//
// How pages get them: the program builds one ConsoleServices at start-up
// (RunKestrana) and hands it to CMainFrame; the frame passes the same struct
// by reference to the main view, which passes it on to every tab, page and
// dialog it creates (constructor argument `const ConsoleServices&`). Nothing
// reaches a seam through a global; a worker thread gets the values it needs
// copied out, never a widget.
//
// How tests script them: tests/support/gui/ConsoleTestServices.h holds one object
// that owns a scripted message sink, a scripted dialog runner, a recording
// shell opener and help viewer and a settable clock, and gives out a
// ConsoleServices pointing at them. A test queues the answers first
// (`sink.Answer(QMessageBox::Yes)`, `runner.Answer(QDialog::Accepted)` or a
// function that fills the dialog and returns its result), then drives the
// widget, then reads what was shown (`sink.Shown()`, `runner.Ran()`). No
// modal ever opens, so offscreen tests need no timers that click. The
// directory is scripted with tests/support/gui/ScriptedDirectory.h (put in
// `directory`), the active domain with `ScriptActiveDomain(label)`.

#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>

class QDialog;
class QWidget;

namespace ok {
class Clock;
class ServiceControl;
}  // namespace ok

namespace ok::console {

class ActiveDomain;
class Directory;

// The caption of every message box of the console (the application title).
inline constexpr char kMessageCaption[] = "Kestrana";

// Error: error icon, OK. Question: question icon, Yes and No. Information:
// information icon, OK. Exclamation: exclamation (warning) icon, OK. Plain:
// no icon, OK (the plain confirmations).
enum class MessageKind { Error, Question, Information, Exclamation, Plain };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows TEXT with the caption "Kestrana" and returns the button pressed
    // (QMessageBox::Ok, Yes or No).
    virtual QMessageBox::StandardButton Show(QWidget* parent, MessageKind kind, const QString& text) = 0;

    void Error(QWidget* parent, const QString& text) { Show(parent, MessageKind::Error, text); }
    void Information(QWidget* parent, const QString& text) { Show(parent, MessageKind::Information, text); }
    void Exclamation(QWidget* parent, const QString& text) { Show(parent, MessageKind::Exclamation, text); }
    void Plain(QWidget* parent, const QString& text) { Show(parent, MessageKind::Plain, text); }
    bool AskYesNo(QWidget* parent, const QString& text)
    {
        return Show(parent, MessageKind::Question, text) == QMessageBox::Yes;
    }
};

// Every modal dialog runs through here; returns the dialog's result
// (QDialog::Accepted or Rejected).
class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    virtual int Run(QDialog& dialog) = 0;
};

// Opens an address (web, mailto:) or a file with whatever the desktop uses.
class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    virtual bool Open(const QUrl& url) = 0;
};

// Help topics: the contents, the first-run page, the scheduled-report wizard,
// and the topics F1 finds for the part of the window that has the focus.
inline constexpr int kHelpContents = 0;
inline constexpr int kHelpTopicAddDomain = 100;
inline constexpr int kHelpTopicScheduledReport = 101;
inline constexpr int kHelpTopicMainWindow = 102;
inline constexpr int kHelpTopicDomainPages = 103;
inline constexpr int kHelpTopicDashboard = 104;
inline constexpr int kHelpTopicReports = 105;
inline constexpr int kHelpTopicAlertConfiguration = 106;
inline constexpr int kHelpTopicEmailConfiguration = 107;
inline constexpr int kHelpTopicDomainConfiguration = 108;
// What F1 finds in a window that offers no help (the wait dialog and the help
// window ignore F1).
inline constexpr int kNoHelpTopic = -1;
// A widget whose help topic depends on how it is used carries it in this property.
inline constexpr char kHelpTopicProperty[] = "helpTopic";

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Closes a help window that is open and opens the help at TOPIC.
    virtual void ShowHelp(int topic) = 0;
};

struct ConsoleServices {
    MessageSink* messages = nullptr;
    DialogRunner* dialogs = nullptr;
    ShellOpener* shell = nullptr;
    HelpViewer* help = nullptr;
    const ok::Clock* clock = nullptr;
    ok::ServiceControl* serviceControl = nullptr;  // null: the service is not checked
    Directory* directory = nullptr;                // null: the live directory (core/Directory.h)
    ActiveDomain* activeDomain = nullptr;          // null: read from the main frame (core/ActiveDomain.h)
    QString programFolder;                         // what ships: help pages, license.rtf, the wait clip, Tollwick
    QString dataRoot;                              // info/, logs, lock files
    // Opens the domain connection settings dialog in its edit mode with the
    // account just read, so the administrator can correct a refused account
    // (the OU picker's failure chain). Null: nothing opens.
    std::function<void(QWidget* parent, const QString& domain, const QString& user, const QString& password)>
        editConnectionSettings;
    // Receives each line the console writes to standard error (the causes of
    // refused directory connections). Null: the lines go to standard error.
    std::function<void(const QString& line)> journal;
};

}  // namespace ok::console
