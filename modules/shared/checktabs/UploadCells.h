#pragma once

#include <shared/common/XProgressBar.h>

#include <QMap>
#include <QString>

class QLabel;
class QMovie;
class QTableWidget;
class QWidget;

namespace checktabs {

// The cells of the check modules' upload tables: state picture, progress, file type,
// tick box and file name with its path and memo as tool tip.
class UploadCells
{
public:
    // Puts the cell of key with value at row and column; record is the whole row and
    // uploading the movie shown while a file is still being sent.
    static void set(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                    const QMap<QString, QString> &record, QMovie *uploading,
                    XProgressBar::CheckLook checkLook = XProgressBar::CheckLook::Percent);

    // An upload's state cell: failed, uploading (uploading plays), uploaded or "未知".
    static QLabel *stateLabel(int state, QMovie *uploading);
    // An upload's progress cell: a bar while it uploads (states 0 to 2), else how it ended.
    static QWidget *progressCell(int state, double percent, XProgressBar::CheckLook checkLook);
};

} // namespace checktabs
