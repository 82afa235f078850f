#pragma once

// The modal "Please wait...." dialog a report page shows while its save or
// mail worker runs. The user cannot close it: no title bar, and the keys that
// would end, cancel, close or ask for help are swallowed. Only the page ends
// it, through Finish().

#include <QDialog>

class QLabel;
class QMovie;

namespace ok::console {

class CAnimation final : public QDialog {
    Q_OBJECT
public:
    // PROGRAM_FOLDER holds the animation EvtCol.gif; without it the dialog
    // shows only its text.
    explicit CAnimation(const QString& programFolder, QWidget* parent = nullptr);

    // Ends the modal run (the page's timer calls this once its worker is done).
    void Finish();
    bool HasAnimation() const;

    static QString AnimationFileName() { return QStringLiteral("EvtCol.gif"); }

    void done(int result) override;
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* m_stcWaitText;
    QLabel* m_ctlAnimate;
    QMovie* m_movie = nullptr;
    bool m_bFinishing = false;
};

}  // namespace ok::console
