/*
 * Scans widget trees for server text that Qt would render as markup. For each visible widget it
 * tests a label's text, the widget's tool tip, the tool tips of an item view's cells at every
 * level, and the links and pictures of a text edit's document. offenders() walks one root or every
 * top-level widget. watch() hooks into a DialogAnswerer so each dialog is scanned before it goes,
 * keeping the result in m_found. findings() joins those kept rows with a fresh scan of what is
 * shown now. A text counts only when Qt renders its format as rich and it holds a marker verbatim.
 */
#include "RichTextCheck.h"

#include "DialogAnswerer.h"
#include "HostileValues.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace {

bool rendersAsRichText(const QString &text, Qt::TextFormat format)
{
    // PlainText never counts; AutoText counts only where Qt::mightBeRichText guesses markup, the
    // same guess QLabel and tool tips make.
    return format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
}

// The tool tips of the cells of a view's model, every level.
void cellTips(const QAbstractItemModel *model, const QModelIndex &parent, QStringList &tips)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            tips << index.data(Qt::ToolTipRole).toString();
            // Only column 0 is asked for children, and the recursion walks each deeper level from
            // there.
            if (column == 0 && model->hasChildren(index))
                cellTips(model, index, tips);
        }
    }
}

// A link or a picture of the document that one of the markers names.
bool holdsMarkedLinkOrPicture(const QTextDocument *document, const QStringList &markers)
{
    const auto marked = [&markers](const QString &target) {
        for (const QString &marker : markers) {
            // A target counts only when some marker holds it in double quotes, as an attribute
            // value. For example, the href "x" matches a marker containing "x" in quotes. An empty
            // target never matches.
            if (!target.isEmpty() && marker.contains(QLatin1Char('"') + target + QLatin1Char('"')))
                return true;
        }
        return false;
    };
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // The document has already parsed the markup, so an anchor's href or an image's name
            // is the target it took from it.
            if ((format.isAnchor() && marked(format.anchorHref()))
                || (format.isImageFormat() && marked(format.toImageFormat().name())))
                return true;
        }
    }
    return false;
}

} // namespace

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
    // A null root means every top-level widget, hidden ones included; the isVisible test below
    // skips those.
    if (root)
        roots << root;
    else
        for (const QWidget *widget : QApplication::topLevelWidgets())
            roots << widget;

    QStringList found;
    const auto check = [this, &found](const QWidget *widget, const QString &what, const QString &text,
                                      Qt::TextFormat format) {
        if (!rendersAsRichText(text, format))
            return;
        for (const QString &marker : m_markers) {
            if (text.contains(marker)) {
                // One row per text however many markers it holds, with the text cut to its first
                // 200 characters.
                found << widget->objectName() + what + QLatin1String(": ") + text.left(200);
                return;
            }
        }
    };
    for (const QWidget *top : qAsConst(roots)) {
        QList<const QWidget *> widgets{top};
        for (const QWidget *widget : top->findChildren<QWidget *>())
            widgets << widget;
        for (const QWidget *widget : qAsConst(widgets)) {
            // isVisible is false when any ancestor is hidden, so a hidden window's whole tree is
            // passed over.
            if (!widget->isVisible())
                continue;
            if (auto *label = qobject_cast<const QLabel *>(widget))
                check(label, QString(), label->text(), label->textFormat());
            check(widget, QStringLiteral(" (tool tip)"), widget->toolTip(), Qt::AutoText);
            // Cell tips are collected from the view's root index down, so cells above that index
            // are not checked.
            if (auto *view = qobject_cast<const QAbstractItemView *>(widget); view && view->model()) {
                QStringList tips;
                cellTips(view->model(), view->rootIndex(), tips);
                for (const QString &tip : qAsConst(tips))
                    check(view, QStringLiteral(" (cell tool tip)"), tip, Qt::AutoText);
            }
            // A text edit is checked for the links and pictures its document built, not for raw
            // markers in its text.
            if (auto *edit = qobject_cast<const QTextEdit *>(widget);
                edit && holdsMarkedLinkOrPicture(edit->document(), m_markers))
                found << edit->objectName() + QLatin1String(": a link or a picture of the service");
        }
    }
    return found;
}

void RichTextCheck::watch(DialogAnswerer &answerer)
{
    // The lambda captures this, so this object must outlive the answerer's use of the inspector;
    // each dialog's rows add to m_found.
    answerer.setInspector([this](QWidget *dialog) { m_found << offenders(dialog); });
}

QStringList RichTextCheck::findings() const
{
    // Dialogs that are gone survive only in m_found; widgets still open are scanned anew on each
    // call.
    return m_found + offenders();
}
