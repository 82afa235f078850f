#pragma once
// Finds a widget's child by object name and type; a missing child fails the
// test (and the helper returns null, so callers ASSERT on it).

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace ok::test {

template <typename T>
T* FindChildOrFail(const QObject* parent, const QString& name)
{
    if (parent == nullptr) {
        ADD_FAILURE() << "no parent to look for " << name.toStdString() << " in";
        return nullptr;
    }
    T* child = parent->findChild<T*>(name);
    if (child == nullptr) {
        ADD_FAILURE() << "no child " << name.toStdString() << " of type " << T::staticMetaObject.className() << " in "
                      << parent->objectName().toStdString();
    }
    return child;
}

}  // namespace ok::test
