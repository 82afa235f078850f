#pragma once

// The window of one domain tab: the navigation page and the page container
// on either side of the splitter. When its tab becomes active it tests the
// domain's account: a failure is shown and leads to the domain configuration
// page, a success refreshes the dashboard when that is the page shown.

#include "OstrikKestrana/core/ConsoleServices.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace ok::console {

class CDomainLeftPage;
class CDomainRightPage;
class CSSplitter;
struct DomainAccountResult;

class CDomainView : public QWidget {
    Q_OBJECT
public:
    CDomainView(const ConsoleServices& services, QWidget* parent = nullptr);

    // Hands DOMAIN to the dashboard when it is the page shown.
    void RefreshDashboard(const QString& domain);
    // The tab labelled LABEL (upper-cased domain and five blanks) became active.
    void OnDomainTabActivated(const QString& label);

    // The active domain by the console's rule (the active tab's label, trimmed).
    QString ActiveDomain() const;

    // After a failed account test: the message (owned by OWNER), then the
    // domain configuration page, whose navigation entry becomes the marked
    // and focused one, so that no other entry still looks current.
    void ShowAccountFailure(const DomainAccountResult& test, QWidget* owner);

    CSSplitter* Splitter() const { return m_wndSplitter; }
    CDomainLeftPage* LeftPage() const { return m_wndLeftPage; }
    CDomainRightPage* RightPage() const { return m_wndRightPage; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const ConsoleServices& m_services;
    CSSplitter* m_wndSplitter = nullptr;
    CDomainLeftPage* m_wndLeftPage = nullptr;
    CDomainRightPage* m_wndRightPage = nullptr;
    bool m_bInMouseWheel = false;
};

}  // namespace ok::console
