#pragma once

#include <QMap>
#include <QString>

class QMovie;
class QTableWidget;

namespace checktabs {

// The cells of the check modules' upload tables: state picture, progress, file type,
// tick box and file name with its path and memo as tool tip.
class UploadCells
{
public:
    // Puts the cell of key with value at row and column; record is the whole row and
    // uploading the movie shown while a file is still being sent.
    static void set(QTableWidget *table, int row, int column, const QString &key, const QString &value,
                    const QMap<QString, QString> &record, QMovie *uploading);
};

} // namespace checktabs
