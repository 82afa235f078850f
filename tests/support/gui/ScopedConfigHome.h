#pragma once
// Points the user's settings (XDG_CONFIG_HOME, where the registry-style
// settings live) at a fresh folder for the life of the object.

#include "support/TestFiles.h"

#include <QByteArray>

namespace ok::test {

class ScopedConfigHome {
public:
    ScopedConfigHome() : m_old(qgetenv("XDG_CONFIG_HOME")), m_hadOld(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_dir.Path().toLocal8Bit());
    }
    ~ScopedConfigHome()
    {
        if (m_hadOld) {
            qputenv("XDG_CONFIG_HOME", m_old);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;
    QString Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
    QByteArray m_old;
    bool m_hadOld;
};

}  // namespace ok::test
