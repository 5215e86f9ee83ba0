/*
 * Builds the fake service replies that the segment tests give their test server, and clicks tree
 * and table rows in those tests the way a user would. reply gives the JSON body that every other
 * reply extends. figuresReply writes segment lines to a GBK file, zips it, and sends the archive
 * as Base64 inside a success reply. The click helpers scroll an index into view before clicking
 * its centre, so the click lands on a visible row.
 */
#pragma once

#include <kovzip/Zip.h>

#include <GbkTestFile.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

// What the tests of the segment tables share: service replies, the segment archive the
// service sends, and clicks on tree and table rows.
namespace SegmentTest {

// The second argument is pasted in after the memo as raw JSON, so it must start with a comma:
// reply(1, ",\"x\":1") gives {"rtnCode":1,"rtnMemo":"m","x":1}.
inline QString reply(int code, const QString &more = QString())
{
    return QStringLiteral("{\"rtnCode\":%1,\"rtnMemo\":\"m\"%2}").arg(code).arg(more);
}

// A reply carrying an area's figures: a zip archive holding "dynamicseg.csv" (GBK, one
// "seg,s1,s2,s3,s4,sample,recommend,age" line per segment) as Base64 text.
inline QString figuresReply(const QStringList &lines)
{
    // The temporary folder and both files in it are removed when the function returns, after the
    // archive has been read back into the reply.
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/dynamicseg.csv");
    const QString archive = dir.path() + QStringLiteral("/a.zip");
    QFile out(file);
    const QByteArray content = GbkTestFile::encode(lines);
    // Each failed step returns an empty string instead of a partial reply.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return QString();
    out.close();
    Zip zip;
    if (zip.createArchive(archive, true) != Zip::Ok)
        return QString();
    const bool added = zip.addFiles({file}, Zip::CompressionLevel(12)) == Zip::Ok;
    // The archive is closed before it is read back, so its contents are complete on disk. The
    // result of addFiles is checked only after closing, so the archive gets closed on both paths.
    zip.closeArchive();
    QFile in(archive);
    if (!added || !in.open(QIODevice::ReadOnly))
        return QString();
    return reply(1, QStringLiteral(",\"segChkInfo\":\"%1\"").arg(QString::fromLatin1(in.readAll().toBase64())));
}

inline QModelIndex cityIndex(const QAbstractItemModel *model, const QString &city)
{
    // Only the second level is searched: top-level rows count as provinces, and only their direct
    // children are compared with city. A null model or no match gives an invalid index.
    for (int p = 0; model && p < model->rowCount(); ++p) {
        const QModelIndex province = model->index(p, 0);
        for (int c = 0; c < model->rowCount(province); ++c) {
            const QModelIndex index = model->index(c, 0, province);
            if (index.data().toString() == city)
                return index;
        }
    }
    return QModelIndex();
}

inline void clickIndex(QTreeView *tree, const QModelIndex &index)
{
    // A child of a collapsed parent has no visual rectangle, so its parent is expanded first.
    if (index.parent().isValid())
        tree->expand(index.parent());
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
}

inline void clickRow(QTableWidget *table, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QModelIndex index = table->model()->index(row, 0);
    table->scrollTo(index);
    // The click lands on column 0 of the row. The modifiers let a test add Control or Shift to it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, table->visualRect(index).center());
}

inline QList<int> selectedRows(const QTableWidget *table)
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows << index.row();
    // The rows come back in selection order, so they are sorted before they can be compared with a
    // fixed list.
    std::sort(rows.begin(), rows.end());
    return rows;
}

inline void clickHeader(QTableWidget *table, int column)
{
    QHeaderView *header = table->horizontalHeader();
    // Clicks the middle of the section, measured from its position in the header viewport, which
    // takes horizontal scrolling into account.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                             header->height() / 2));
}

// Whether label shows the picture of the resource path.
inline bool showsPicture(const QWidget *widget, const QString &path)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    // The pixmaps are compared as images. A widget that is not a label gives false.
    return label && label->pixmap(Qt::ReturnByValue).toImage() == QPixmap(path).toImage();
}

} // namespace SegmentTest
