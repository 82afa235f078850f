#pragma once

// A report page's directory work that runs on the window thread (Generate)
// without freezing the window. For as long as the object lives:
// - the directory waits in short steps (ok::LdapWaitScope) and between them
//   the window processes paint, timer and posted events but no user input
//   (QEventLoop::ExcludeUserInputEvents keeps the platform's input queued
//   until the query ends);
// - input that reaches a widget by another way (sent directly, synthesised)
//   is dropped, so nothing the user clicks or types runs meanwhile.
// The caller holds the frame's WindowQueryGate for as long as its handler
// runs, so closing, tab changes and domain removal wait for its end.

#include "common/directory/LdapWaiting.h"

#include <QObject>

namespace ok::console {

class WindowThreadQuery {
public:
    WindowThreadQuery();
    ~WindowThreadQuery();
    WindowThreadQuery(const WindowThreadQuery&) = delete;
    WindowThreadQuery& operator=(const WindowThreadQuery&) = delete;

    // True for the events that a user's mouse, keyboard, wheel or touch makes.
    static bool IsUserInput(const QEvent* event);

private:
    class InputFilter : public QObject {
    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;
    };

    InputFilter m_filter;
    ok::LdapWaitScope m_wait;
};

}  // namespace ok::console
