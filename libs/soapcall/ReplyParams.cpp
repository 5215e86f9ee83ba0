/*
 * Maps each listed member name to its value as text.
 */
#include "ReplyParams.h"

#include <QSet>

QMap<QString, QString> ReplyParams::pick(const QVector<ReplyValue::Member> &members,
                                         const QStringList &names)
{
    // A set gives each member one hash lookup rather than a scan of names.
    const QSet<QString> kept(names.cbegin(), names.cend());
    QMap<QString, QString> params;
    for (const ReplyValue::Member &member : members) {
        const QString name = member.name();
        if (kept.contains(name))
            params.insert(name, member.value().toString());
    }
    return params;
}
