/*
 * Builds a fixed-size modal wait box that stays open until Finish() is called. Finish() sets
 * m_bFinishing, the flag that done() and closeEvent() test before they let the dialog go;
 * showEvent() clears it, so the same dialog can be used for the next wait. The movie is optional
 * and runs only while the dialog is shown.
 */
#include "OstrikKestrana/reports/CAnimation.h"

#include "OstrikKestrana/controls/PageLook.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>

namespace ok::console {

CAnimation::CAnimation(const QString& programFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CAnimation"));
    setModal(true);
    // 148 x 58 dialog units.
    setFixedSize(222, 94);
    MakeWhite(this);
    setStyleSheet(QStringLiteral("QDialog#CAnimation { border: 1px solid #808080; background: white; }"));

    m_stcWaitText = new QLabel(QStringLiteral("Please wait...."), this);
    m_stcWaitText->setObjectName(QStringLiteral("stcWaitText"));
    m_stcWaitText->setGeometry(12, 5, 120, 16);

    m_ctlAnimate = new QLabel(this);
    m_ctlAnimate->setObjectName(QStringLiteral("ctlAnimate"));
    m_ctlAnimate->setGeometry(91, 23, 69, 65);
    m_ctlAnimate->setAlignment(Qt::AlignCenter);

    const QString clip = QDir(programFolder).filePath(AnimationFileName());
    // The folder is tested for empty as well, because QDir takes an empty path as the current
    // directory and would find a clip lying there.
    if (!programFolder.isEmpty() && QFileInfo::exists(clip)) {
        m_movie = new QMovie(clip, QByteArray(), this);
        if (m_movie->isValid()) {
            m_movie->setScaledSize(QSize(64, 64));
            m_ctlAnimate->setMovie(m_movie);
        } else {
            // Back to null, so that HasAnimation() and the show and hide handlers treat an
            // unreadable clip like a missing one.
            delete m_movie;
            m_movie = nullptr;
        }
    }
}

bool CAnimation::HasAnimation() const { return m_movie != nullptr; }

void CAnimation::Finish()
{
    // Set first: if ending the dialog raises a close event, closeEvent() would otherwise refuse
    // it.
    m_bFinishing = true;
    QDialog::done(QDialog::Accepted);
}

void CAnimation::done(int result)
{
    // Only Finish() ends the wait; every other way out (a default button,
    // Esc, a close request) is refused.
    if (m_bFinishing) QDialog::done(result);
}

void CAnimation::keyPressEvent(QKeyEvent* event)
{
    // Enter, Esc, Alt, F1, Ctrl, F4 and every Alt combination do nothing.
    event->accept();
}

void CAnimation::closeEvent(QCloseEvent* event)
{
    // A close event starts out accepted, so without ignore() the window would close.
    if (!m_bFinishing) event->ignore();
}

bool CAnimation::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::WhatsThis ||
        event->type() == QEvent::ContextMenu) {
        // Accepting ShortcutOverride claims the key for the dialog: it then arrives as a plain key
        // press, which keyPressEvent() swallows, instead of setting off a shortcut.
        event->accept();
        return true;
    }
    return QDialog::event(event);
}

void CAnimation::showEvent(QShowEvent* event)
{
    m_bFinishing = false;
    if (m_movie != nullptr) m_movie->start();
    QDialog::showEvent(event);
}

void CAnimation::hideEvent(QHideEvent* event)
{
    if (m_movie != nullptr) m_movie->stop();
    QDialog::hideEvent(event);
}

}  // namespace ok::console
