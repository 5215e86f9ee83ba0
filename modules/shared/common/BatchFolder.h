#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

// A download folder of one batch: a new folder of its own under the application's private
// temporary folder, so files of two batches, or two files of one batch, never overwrite
// each other. The folder and its files stay after the batch, or go with this object.
class BatchFolder
{
public:
    enum Lifetime { Kept, Removed };

    // Makes the folder; path() is "" when it could not be made.
    explicit BatchFolder(Lifetime lifetime = Kept);
    ~BatchFolder();

    QString path() const { return m_path; }
    // The path in the folder of the file fileName() names; "" without a folder or a name.
    QString filePath(const QString &key, const QString &outsideName, const QString &defaultSuffix) const;

    // Name inside the folder for a file that outside text names (a server's file name):
    // key + "_" + the name's last path element, or key + defaultSuffix when that element cannot
    // be one plain file name. key itself must be a plain name (TempFolder::isPlainName);
    // "" otherwise.
    static QString fileName(const QString &key, const QString &outsideName,
                            const QString &defaultSuffix);

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;

    Q_DISABLE_COPY(BatchFolder)
};
