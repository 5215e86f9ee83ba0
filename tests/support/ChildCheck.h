#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTest>

// KOV_FIND_CHILD(var, Type, parent, name): declares `Type *var`, the child of `parent` named
// `name`; where there is none the test function fails naming the child, instead of crashing at
// the first use and hiding the rest of the file. For test functions (it returns on failure).
#define KOV_FIND_CHILD(var, Type, parent, name)                                                     \
    Type *const var = (parent)->findChild<Type *>(name);                                            \
    QVERIFY2(var, qPrintable(QStringLiteral("%1 has no %2 named \"%3\"")                            \
                                 .arg(QString::fromLatin1((parent)->metaObject()->className()),     \
                                      QStringLiteral(#Type), QString(name))))
