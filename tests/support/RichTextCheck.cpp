#include "RichTextCheck.h"

#include "DialogAnswerer.h"
#include "HostileValues.h"

#include <QApplication>
#include <QLabel>
#include <QTextDocument>

RichTextCheck::RichTextCheck()
    : RichTextCheck({HostileValues::linkMarkup(), HostileValues::pictureMarkup()})
{
}

RichTextCheck::RichTextCheck(QStringList markers)
    : m_markers(std::move(markers))
{
}

QStringList RichTextCheck::offenders(const QWidget *root) const
{
    QList<const QWidget *> roots;
    if (root)
        roots << root;
    else
        for (const QWidget *widget : QApplication::topLevelWidgets())
            roots << widget;

    QStringList found;
    for (const QWidget *top : qAsConst(roots)) {
        QList<const QLabel *> labels;
        if (auto *label = qobject_cast<const QLabel *>(top))
            labels << label;
        for (const QLabel *label : top->findChildren<QLabel *>())
            labels << label;
        for (const QLabel *label : qAsConst(labels)) {
            if (!label->isVisible())
                continue;
            const QString text = label->text();
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (!rich)
                continue;
            for (const QString &marker : m_markers) {
                if (text.contains(marker)) {
                    found << label->objectName() + QLatin1String(": ") + text.left(200);
                    break;
                }
            }
        }
    }
    return found;
}

void RichTextCheck::watch(DialogAnswerer &answerer)
{
    answerer.setInspector([this](QWidget *dialog) { m_found << offenders(dialog); });
}

QStringList RichTextCheck::findings() const
{
    return m_found + offenders();
}
