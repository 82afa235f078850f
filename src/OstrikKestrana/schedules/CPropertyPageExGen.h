#pragma once

// The base of the scheduled-report wizard's pages: a white header band with a
// title and a subtitle over a black rule, the body in the button-face colour,
// and an arrow that can point at one control of the page.

#include "OstrikKestrana/schedules/ScheduleWizardRules.h"

#include <QColor>
#include <QPointer>
#include <QWizardPage>

class QLabel;
class QVBoxLayout;

namespace ok::console {

class CPropertyPageExGen : public QWizardPage {
    Q_OBJECT
public:
    explicit CPropertyPageExGen(QWidget* parent = nullptr);

    QPointer<QWidget> m_pMarkedControl;  // the arrow points at it
    int m_nHeaderHeight = 80;
    QColor m_clrHeader = Qt::white;
    QColor m_clrBody;  // the button-face colour once initialised
    QString m_strTitle;
    int m_nTitleFontSize = 120;  // tenths of a point
    QString m_strTitleFontFace = QStringLiteral("Verdana Bold");
    QString m_strSubTitle;

    // The window caption the wizard shows while this page is current.
    QString m_strCaption;

    // Creates (or updates) the header's title and subtitle from the members.
    void CreateHeaderTitles();
    // The wizard pages' header: 60 pixels, TITLE in 12-point bold Verdana, SUBTITLE.
    void SetUpHeader(const QString& title, const QString& subtitle);
    QLabel* TitleLabel() const { return m_pTitle; }
    QLabel* SubTitleLabel() const { return m_pSubTitle; }

    // The arrow's rectangle in page coordinates; empty without a marked control.
    QRect ArrowRect() const;

protected:
    // Shows a failed check's message through SINK and focuses its control;
    // true when the check passed.
    bool Passes(MessageSink& sink, const PageCheck& check);
    // The page's own controls go here, below the header band.
    QVBoxLayout* Body() const { return m_body; }
    // A line of text with a horizontal rule under it, at the top of the body.
    void AddHeading(const QString& text);
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceHeader();
    QLabel* m_pTitle = nullptr;
    QLabel* m_pSubTitle = nullptr;
    QVBoxLayout* m_body = nullptr;
};

}  // namespace ok::console
