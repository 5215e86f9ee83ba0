#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A restore's staged files ("sys.kovbak" and "mseg.kovbak" in the program folder, "user.kovbak"
// in the user folder) taken as one set, whatever moment a kill or a power loss hits.
//
// A stage writes each copy whole under a name of its own set ("sys.kovbak-<set id>") and brings
// it onto the disk. A marker in the program folder ("restore.kovset", holding the set id),
// written whole and renamed into place, then commits the set; only after it do the copies take
// their staged names, replacing those of an earlier set, and the marker goes. A start finishes
// first what a committed set left undone and removes the copies of every set not committed. So
// the staged names hold the earlier set (or none) until the commit and the new set after it,
// never a mix; and a copy is taken only for the set its marker names.
//
// Staged files without a marker (a set finished, or what an older build staged) are one set
// as they lie.
class StagedSet
{
public:
    // Called before each step that changes a file (tests stop the process there).
    using Step = std::function<void()>;

    // A new set id: 16 hexadecimal digits.
    static QString newId();
    // The name the copy for the staged file staged is written under in set id.
    static QString copyOf(const QString &staged, const QString &id);
    // Commits set id, whose copies the caller has brought whole onto the disk, names and all.
    // False when the marker cannot be put in place: the earlier set then stands.
    static bool commit(const QString &programFolder, const QString &id, const Step &step = {});
    // Puts the copies of the committed set at their staged names and removes the marker; true
    // at once when no set is committed. False when a copy cannot take its name: the marker
    // stays and the next start tries again.
    static bool finish(const QString &programFolder, const QStringList &staged, const Step &step = {});
    // What a start does first, while no stage can run: finish(), then removes every copy that
    // no committed set names and what an older build's stage left ("sys.kovbak.part"). False
    // as finish(), nothing removed then: failed, when given, then names the copy that could not
    // take its name, and errno tells why.
    static bool takeUp(const QString &programFolder, const QStringList &staged, QString *failed = nullptr);
};
