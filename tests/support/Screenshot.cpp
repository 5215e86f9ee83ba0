/*
 * Saves a grab of a widget as a PNG under the folder that KOV_SCREENSHOT_DIR or KOV_FIT_DIR names,
 * and checks whether the widget fits its texts and children. save() shows and grabs the widget,
 * then fitProblems() walks it and each child visible with it. Each child gets a per-type text
 * check, for labels, buttons, progress bars, group boxes and horizontal headers, plus a placement
 * check; dialogs and main windows also get the title and edge checks. Each problem row is matched
 * against accepted row starts read once from the file KOV_FIT_ACCEPTED names. Accepted rows are
 * reported with their reason; the rest also fail the running test. All rows of a picture replace
 * its earlier rows in fit-report.txt beside it, under a lock file.
 */
#include "Screenshot.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMainWindow>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTextStream>
#include <QWidget>
#include <QtTest>

namespace Screenshot {

namespace {

// The rows that stay, from FitAccepted.txt: "<library>/<picture>  <start of the row>  |  <reason>".
struct AcceptedRow
{
    // A problem row is accepted when it starts with this text, the part of the line before the
    // separator.
    QString start;
    QString reason;
};

const QList<AcceptedRow> &acceptedRows()
{
    // Read once per program on first use and kept. When the file cannot be opened, nothing is
    // accepted and every problem fails.
    static const QList<AcceptedRow> rows = [] {
        QList<AcceptedRow> read;
        QFile file(QStringLiteral(KOV_FIT_ACCEPTED));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return read;
        const QString separator = QStringLiteral("  |  ");
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const int at = line.indexOf(separator);
            // Lines starting with # are comments. A line without the separator, or with it at the
            // very start, is dropped.
            if (!line.startsWith(QLatin1Char('#')) && at > 0)
                read.append({line.left(at), line.mid(at + separator.size())});
        }
        return read;
    }();
    return rows;
}

// The reason FitAccepted.txt gives for row ("<library>/<picture>  <problem>"); empty when none.
QString acceptance(const QString &row)
{
    for (const AcceptedRow &accepted : acceptedRows()) {
        // The first matching start in file order wins. A start of just "lib/Pic.png" accepts every
        // problem of that picture.
        if (row.startsWith(accepted.start))
            return accepted.reason;
    }
    return QString();
}

QString describe(const QWidget *widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    const QWidget *parent = widget->parentWidget();
    // Cell widgets and the parts of Qt's own dialogs often have no name: their parent's does.
    while (parent && parent->objectName().isEmpty())
        parent = parent->parentWidget();
    // For example, an unnamed QLabel inside an unnamed frame inside a widget named "form" is
    // reported as "form/QLabel". With no named ancestor it is just "QLabel".
    return parent ? parent->objectName() + QLatin1Char('/') + className : className;
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString clipped(const QString &text, const QSize &needed, const QSize &room)
{
    return QStringLiteral("text \"%1\" needs %2, has %3").arg(text, sizeText(needed), sizeText(room));
}

bool exceeds(const QSize &needed, const QSize &room)
{
    // One dimension alone is enough: text wider but lower than its room still counts.
    return needed.width() > room.width() || needed.height() > room.height();
}

// Text measures a full line height; the glyphs of a line fill less of it (Chinese ones
// leave the descent blank). A box that cuts only the blank part cuts nothing the user sees.
QSize withoutBlankLineParts(QSize needed, const QFontMetrics &metrics, QString text)
{
    // tightBoundingRect measures a single line, so line breaks become spaces to get the ink height
    // of every glyph at once.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int ink = metrics.tightBoundingRect(text).height();
    // For example, a line height of 20 with ink 14 trims 5 px, leaving 1 px of slack. Ink that
    // fills the line trims nothing. Only one line's blank part is trimmed, whatever the line
    // count.
    needed.rheight() -= qMax(0, metrics.height() - ink - 1);
    return needed;
}

QString plainButtonText(QString text)
{
    // A single "&" marks the mnemonic and is not drawn; "&&" draws one.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    // For example, "Save && &Close" becomes "Save \x01 Close" and then "Save & Close".
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

void checkLabel(QLabel *label, QStringList &rows)
{
    const QString text = label->text();
    // A label with blank text, such as one showing only a picture, has no text to cut.
    if (text.trimmed().isEmpty())
        return;
    // U+2026 is the ellipsis character. Text that already holds one is reported as elided without
    // being measured.
    if (text.contains(QChar(0x2026))) {
        rows << describe(label) + QStringLiteral("  text \"%1\" is elided").arg(text);
        return;
    }
    // QLabel's own measure: one line per line of text, or for wrapped text the widest word
    // and the height the label's width needs.
    const QSize minimum = label->minimumSizeHint();
    QSize needed = minimum;
    if (label->wordWrap())
        needed.setHeight(label->heightForWidth(label->width()));
    needed = withoutBlankLineParts(needed, label->fontMetrics(), text);
    // Compared with the label's whole size, not with a contents rect inside its margins.
    if (exceeds(needed, label->size()))
        rows << describe(label) + QStringLiteral("  ") + clipped(text, needed, label->size());
}

void checkButton(QAbstractButton *button, QStringList &rows)
{
    const QString text = plainButtonText(button->text());
    if (text.isEmpty())
        return;
    if (auto *link = qobject_cast<QCommandLinkButton *>(button)) {
        // It lays out its own bold title beside its icon, with margins of its own; the
        // minimum height holds them.
        QFont title = link->font();
        title.setBold(true);
        // For example, a 20 px icon and a bold title 100 px wide need 7 + 20 + 6 + 100 + 4 = 137
        // px of width.
        const int textOffset = 7 + link->iconSize().width() + 6;
        const QSize needed(textOffset + QFontMetrics(title).horizontalAdvance(text) + 4,
                           static_cast<QWidget *>(link)->minimumSizeHint().height());
        if (exceeds(needed, link->size()))
            rows << describe(link) + QStringLiteral("  ") + clipped(text, needed, link->size());
        return;
    }
    // The option copies the button's state so the style computes its contents rect from the same
    // flat, default and menu features it is given when painting.
    QStyleOptionButton option;
    option.initFrom(button);
    // The style gets the raw text with its mnemonic marks, while the measure below uses the plain
    // text.
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
    } else if (qobject_cast<QCheckBox *>(button)) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<QRadioButton *>(button)) {
        contents = QStyle::SE_RadioButtonContents;
    } else {
        // Other buttons, such as tool buttons, are not measured.
        return;
    }
    const QRect room = button->style()->subElementRect(contents, &option, button);
    const QFontMetrics metrics = button->fontMetrics();
    // Flags of 0 measure each line of the text as written, without wrapping.
    QSize needed = withoutBlankLineParts(metrics.size(0, text), metrics, text);
    // Only for push buttons does the icon share the contents rect, so its width and 4 px more are
    // added to the text's need.
    if (!option.icon.isNull() && contents == QStyle::SE_PushButtonContents)
        needed.rwidth() += option.iconSize.width() + 4;
    if (exceeds(needed, room.size()))
        rows << describe(button) + QStringLiteral("  ") + clipped(text, needed, room.size());
}

void checkProgressBar(QProgressBar *bar, QStringList &rows)
{
    // A hidden or empty bar text has nothing to cut.
    if (!bar->isTextVisible() || bar->text().isEmpty())
        return;
    QStyleOptionProgressBar option;
    option.initFrom(bar);
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.progress = bar->value();
    option.text = bar->text();
    option.textVisible = true;
    option.textAlignment = bar->alignment();
    option.orientation = bar->orientation();
    // The style sheet's label rectangle grows with the text; the bar still cuts it at its edges.
    const QRect room = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, bar) & bar->rect();
    const QFontMetrics metrics = bar->fontMetrics();
    const QSize needed = withoutBlankLineParts(metrics.size(0, bar->text()), metrics, bar->text());
    if (exceeds(needed, room.size()))
        rows << describe(bar) + QStringLiteral("  ") + clipped(bar->text(), needed, room.size());
}

void checkGroupBox(QGroupBox *box, QStringList &rows)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect room = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                   QStyle::SC_GroupBoxLabel, box);
    const QFontMetrics metrics = box->fontMetrics();
    const QString text = plainButtonText(box->title());
    // The style sizes the title's room to the text; the box must hold that room.
    const QSize needed = withoutBlankLineParts(metrics.size(0, text), metrics, text);
    if (needed.height() > room.height() || !box->rect().contains(room))
        rows << describe(box) + QStringLiteral("  title ") + clipped(text, needed, room.size());
    // Only direct children are checked: one whose geometry overlaps the title's rect is drawn over
    // it. Children hidden within the box, and separate windows, are left out.
    for (QWidget *child : box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(box) && !child->isWindow() && child->geometry().intersects(room))
            rows << describe(box) + QStringLiteral("  title \"%1\" covered by %2").arg(text, describe(child));
    }
}

void checkHeader(QHeaderView *header, QStringList &rows)
{
    // Vertical headers and headers without a model are skipped, so only column titles are
    // measured.
    if (header->orientation() != Qt::Horizontal || !header->model())
        return;
    const QFontMetrics metrics = header->fontMetrics();
    // Without a horizontal scroll bar, columns past the view's right edge stay out of reach at
    // the size the test gave the widget, which is the size the user sees.
    auto *view = qobject_cast<QAbstractScrollArea *>(header->parentWidget());
    // Without a scroll area as parent the header counts as scrolling, so only the clipping of
    // titles is checked.
    const bool scrolls = !view || view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    for (int section = 0; section < header->count(); ++section) {
        // A column of no width shows nothing to cut.
        if (header->isSectionHidden(section) || header->sectionSize(section) == 0)
            continue;
        const QString text =
            header->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        QStyleOptionHeader option;
        option.initFrom(header);
        // The rect starts at 0 because only the section's size matters for the room of its label.
        option.rect = QRect(0, 0, header->sectionSize(section), header->height());
        option.section = section;
        option.text = text;
        option.orientation = Qt::Horizontal;
        option.textAlignment = header->defaultAlignment();
        // The sort arrow takes label room, so it goes into the option; ascending order maps to
        // SortDown here.
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
            option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                       ? QStyleOptionHeader::SortDown
                                       : QStyleOptionHeader::SortUp;
        const QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        const QSize needed = withoutBlankLineParts(metrics.size(0, text), metrics, text);
        // This is where the section ends in viewport coordinates. For example, a section at 300
        // that is 150 wide ends at 450, and in a 400 px viewport that never scrolls it is
        // reported.
        const int end = header->sectionViewportPosition(section) + header->sectionSize(section);
        // A section past the edge is reported for its place only and is not also measured.
        if (!scrolls && end > header->viewport()->width())
            rows << describe(header)
                        + QStringLiteral("  section %1 \"%2\" ends at %3, past the view's width %4")
                              .arg(section)
                              .arg(text)
                              .arg(end)
                              .arg(header->viewport()->width());
        else if (exceeds(needed, room.size()))
            rows << describe(header) + QStringLiteral("  section %1 ").arg(section)
                        + clipped(text, needed, room.size());
    }
}

// Inside a scroll area's viewport a child may lie outside: the user scrolls to it.
bool scrolls(const QWidget *widget, const QWidget *top)
{
    // Walks from the parent up to, but not including, top; it is true when some ancestor is the
    // viewport of a scroll area.
    for (const QWidget *w = widget->parentWidget(); w && w != top; w = w->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget())) {
            if (area->viewport() == w)
                return true;
        }
    }
    return false;
}

void checkPlacement(QWidget *widget, QWidget *top, QStringList &rows)
{
    if (scrolls(widget, top))
        return;
    // An empty size means a zero width or height. It is reported only when the widget has a layout
    // that asks for room, so empty widgets without a layout pass.
    if (widget->size().isEmpty()) {
        // Squeezed away by its layout: the user cannot reach it.
        if (widget->layout() && !widget->minimumSizeHint().isEmpty())
            rows << describe(widget) + QStringLiteral("  has no room: %1, needs %2")
                                           .arg(sizeText(widget->size()),
                                                sizeText(widget->minimumSizeHint()));
        return;
    }
    // The widget's rect is taken in top's coordinates. The room is top's rect cut by every
    // ancestor between them, since each parent clips its children.
    const QRect own(widget->mapTo(top, QPoint(0, 0)), widget->size());
    QRect room = top->rect();
    for (QWidget *w = widget->parentWidget(); w && w != top; w = w->parentWidget())
        room &= QRect(w->mapTo(top, QPoint(0, 0)), w->size());
    // For example, a widget 50 wide at x 90 in a parent 100 wide sticks out by 40 px and is
    // reported.
    if (!room.contains(own))
        rows << describe(widget)
                    + QStringLiteral("  lies at %1+%2+%3 partly outside the room %4+%5+%6 of its window")
                          .arg(sizeText(own.size()))
                          .arg(own.x())
                          .arg(own.y())
                          .arg(sizeText(room.size()))
                          .arg(room.x())
                          .arg(room.y());
}

// Windows with a frame of the window manager: the pages of a test are not.
bool framed(const QWidget *widget)
{
    return qobject_cast<const QDialog *>(widget) || qobject_cast<const QMainWindow *>(widget);
}

void checkTitle(QWidget *window, QStringList &rows)
{
    const QString title = window->windowTitle();
    if (title.isEmpty())
        return;
    // Offscreen there is no title bar: the window manager's draws the title in the application
    // font beside the window's icon and its buttons, which take about 100 px.
    const int needed = QFontMetrics(QApplication::font()).horizontalAdvance(title) + 100;
    if (needed > window->width())
        rows << describe(window)
                    + QStringLiteral("  title \"%1\" needs %2 px of title bar, the window is %3 px wide")
                          .arg(title)
                          .arg(needed)
                          .arg(window->width());
}

bool isButtonOrBox(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QGroupBox *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QLineEdit *>(widget);
}

// A button or box that touches a window's bottom or right edge looks cut off by the frame.
void checkEdges(QWidget *widget, QWidget *window, QStringList &rows)
{
    // The parts of a box (the edit of a spin box) go with their box.
    if (!isButtonOrBox(widget) || (widget->parentWidget() && isButtonOrBox(widget->parentWidget()))
        || widget->size().isEmpty() || scrolls(widget, window))
        return;
    // The gaps to the window's far edges. A negative gap means the widget runs past the edge,
    // which checkPlacement reports, so only gaps of 0 to 4 px count here. For example, a button
    // ending at y 297 in a 300 px tall window is 3 px off the bottom.
    const QRect own(widget->mapTo(window, QPoint(0, 0)), widget->size());
    const int bottom = window->height() - own.y() - own.height();
    const int right = window->width() - own.x() - own.width();
    const int edgeRoom = 4;
    if ((bottom >= 0 && bottom <= edgeRoom) || (right >= 0 && right <= edgeRoom))
        rows << describe(widget)
                    + QStringLiteral("  lies %1 px above the window's bottom edge and %2 px left of its right edge")
                          .arg(bottom)
                          .arg(right);
}

void writeReport(const QString &picture, const QStringList &rows)
{
    const QString folder = QFileInfo(picture).absolutePath();
    const QString name = QFileInfo(picture).fileName();
    // Test programs run side by side: one writer at a time, and each keeps the others' rows.
    QLockFile lock(QDir(folder).filePath(QStringLiteral("fit-report.lock")));
    // lock() waits while another process holds the lock file, so the read-modify-write below does
    // not lose another program's rows.
    lock.lock();
    QFile report(QDir(folder).filePath(QStringLiteral("fit-report.txt")));
    QStringList kept;
    if (report.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Earlier rows of this picture, plain or accepted, are dropped and replaced by the new
        // rows; rows of other pictures stay as they were.
        const QString prefix = name + QStringLiteral("  ");
        const QString acceptedPrefix = QStringLiteral("accepted: ") + prefix;
        for (const QString &line : QString::fromUtf8(report.readAll()).split(QLatin1Char('\n'))) {
            if (!line.isEmpty() && !line.startsWith(prefix) && !line.startsWith(acceptedPrefix))
                kept << line;
        }
        report.close();
    }
    for (const QString &row : rows)
        kept << row;
    // When no rows are left at all, the report is removed rather than left empty.
    if (kept.isEmpty()) {
        report.remove();
        return;
    }
    if (report.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        report.write((kept.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

} // namespace

QString path(const QString &library, const QString &className, const QString &state)
{
    // KOV_SCREENSHOT_DIR wins over KOV_FIT_DIR. With neither set no path is given, and save() then
    // neither saves nor checks.
    QString root = qEnvironmentVariable("KOV_SCREENSHOT_DIR");
    if (root.isEmpty())
        root = qEnvironmentVariable("KOV_FIT_DIR");
    if (root.isEmpty())
        return QString();
    // A class of a namespace (quickcheck::FormAd) is saved under its own name.
    QString name = className.mid(className.lastIndexOf(QLatin1Char(':')) + 1);
    if (!state.isEmpty())
        name += QLatin1Char('-') + state;
    return QDir(root).filePath(library + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QStringList fitProblems(QWidget *widget)
{
    QStringList rows;
    // Only dialogs and main windows get the title and edge checks.
    const bool window = framed(widget);
    if (window)
        checkTitle(widget, rows);
    QList<QWidget *> widgets{widget};
    widgets += widget->findChildren<QWidget *>();
    for (QWidget *w : qAsConst(widgets)) {
        // The root is always checked. A descendant is skipped when it would not show with the
        // root, or when it is a window of its own.
        if (w != widget && (!w->isVisibleTo(widget) || w->isWindow()))
            continue;
        // The type checks exclude each other, and the first match wins. Placement, and for framed
        // windows the edges, are checked for every child whatever its type.
        if (auto *label = qobject_cast<QLabel *>(w))
            checkLabel(label, rows);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            checkButton(button, rows);
        else if (auto *bar = qobject_cast<QProgressBar *>(w))
            checkProgressBar(bar, rows);
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            checkGroupBox(box, rows);
        else if (auto *header = qobject_cast<QHeaderView *>(w))
            checkHeader(header, rows);
        // The root has no room around it to lie outside of.
        if (w != widget)
            checkPlacement(w, widget, rows);
        if (w != widget && window)
            checkEdges(w, widget, rows);
    }
    return rows;
}

bool save(QWidget *widget, const QString &library, const QString &state)
{
    const QString file = path(library, QString::fromLatin1(widget->metaObject()->className()), state);
    // Without a screenshot folder nothing is saved or checked, and the call counts as a success.
    if (file.isEmpty())
        return true;
    if (!widget->isVisible())
        widget->show();
    // Pending show, layout and resize events are run first, so the grab and the fit checks see the
    // laid-out sizes.
    QApplication::processEvents();
    QDir().mkpath(QFileInfo(file).absolutePath());
    const bool written = widget->grab().save(file, "PNG");

    const QString picture = QFileInfo(file).fileName();
    QStringList rows;
    QStringList failures;
    for (const QString &problem : fitProblems(widget)) {
        // Rows are looked up as library/picture, two spaces and then the problem, the form that
        // FitAccepted.txt lines start with.
        const QString reason = acceptance(library + QLatin1Char('/') + picture + QStringLiteral("  ") + problem);
        if (!reason.isEmpty()) {
            rows << QStringLiteral("accepted: ") + picture + QStringLiteral("  ") + problem
                        + QStringLiteral(" (") + reason + QLatin1Char(')');
        } else {
            rows << picture + QStringLiteral("  ") + problem;
            failures << rows.last();
        }
    }
    // The report is written even when the grab failed, and before the test is failed.
    writeReport(file, rows);
    if (!failures.isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("clipped in the picture:\n") + failures.join(QLatin1Char('\n'))),
                     __FILE__, __LINE__);
    // qFail records the failure in the running test without returning from it, so save still
    // returns whether the picture was written.
    return written;
}

} // namespace Screenshot
