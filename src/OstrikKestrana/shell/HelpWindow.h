#pragma once

// The console's help: our own HTML pages in the program folder's help/
// folder, shown in one window titled "Help- Ostrik Kestrana".

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QWidget>

class QTextBrowser;

namespace ok::console {

inline constexpr char kHelpWindowTitle[] = "Help- Ostrik Kestrana";

// The help folder and the page of each topic (the contents for unknown topics).
QString HelpFolder(const QString& programFolder);
QString HelpPageForTopic(int topic);

// Escape and Ctrl+W close it. Opened over a modal dialog it belongs to that
// dialog, which would otherwise block it; when the dialog closes it moves to
// the modal dialog under it (or stands alone), so it outlives the dialog.
class CHelpWindow final : public QWidget {
    Q_OBJECT
public:
    CHelpWindow(const QString& pagePath, QWidget* parent = nullptr);
    QTextBrowser* Browser() const { return m_browser; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Moves to the modal dialog now on top, or to none, in the same place.
    void LeaveClosedDialog();

    QTextBrowser* m_browser;
};

// Opens the help window at a topic, closing any help window open before.
// A missing help page is an error message, not an empty window.
class HelpWindowViewer final : public HelpViewer {
public:
    HelpWindowViewer(QString programFolder, MessageSink& messages);
    void ShowHelp(int topic) override;

private:
    QString m_programFolder;
    MessageSink& m_messages;
};

}  // namespace ok::console
