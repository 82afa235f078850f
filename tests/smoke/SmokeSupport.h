#pragma once
// Small helpers shared by the peer smoke tests.
#include "support/Fixtures.h"

#include <QCoreApplication>
#include <QDir>

namespace ok::test {

// A certificate authority that signed neither peer's certificate.
inline QString OtherCaFile() { return QDir(FixtureRoot()).filePath(QStringLiteral("ca/other-ca.pem")); }

// A name no other test process of this run uses.
inline QString Unique(const char* stem)
{
    return QString::fromLatin1(stem) + QString::number(QCoreApplication::applicationPid());
}

}  // namespace ok::test
