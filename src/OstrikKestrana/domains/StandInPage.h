#pragma once

// A temporary page for the places of the page table whose real page is not
// wired yet: white, with the page's caption and a line saying so. It takes
// whatever a page of its place is given and keeps the last domain.

#include "OstrikKestrana/domains/DomainPages.h"

class QLabel;

namespace ok::console {

class CStandInPage : public QWidget {
    Q_OBJECT
public:
    CStandInPage(const ConsoleServices& services, QWidget* container);

    void SetDomain(const QString& domain) { m_strDomain = domain.trimmed(); }
    bool Load(const QString& domain) {
        m_strDomain = domain;
        return true;
    }

    QString Domain() const { return m_strDomain; }

private:
    QString m_strDomain;
};

}  // namespace ok::console
