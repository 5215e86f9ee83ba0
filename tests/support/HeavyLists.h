#pragma once

#include <QByteArray>

// The lists that a heavy user's account holds, as the services send them: every record
// carries every member its list names, with values of a realistic length, so that a reply is
// as short as such a list can be. The readers must read them whole up to the reply cap.
namespace HeavyLists {

enum List {
    AbuseFinished, // the anti-abuse service's finished tasks (GetfhymHt): an array "rs" of tasks
                   // of 21 members, about 420 bytes each
    NumberCheckFees, // the number check's fee records (GetCostInfo): records of 12 members as the
                     // members of the reply, about 290 bytes each
    NumberCheckFinished, // the number check's finished batches (GetFinishedInfo) as the members
                         // of the reply: their 17 members and four more the client does not
                         // read, about 520 bytes each
    QuickCheckTasks, // the quick check's tasks (GetShkjInfo): an array "rs" of records of 12
                     // members, about 340 bytes each
    Packs,           // the self-selected packs (GetUsrSlfSltPackSltInfo): an array "rs" of
                     // records of 4 members, about 90 bytes each
};

const char *name(List list);

// The reply text of code 1 of count records of the list, the records told apart by their ids.
QByteArray reply(List list, int count);
// The most records of the list whose reply is at most bytes long.
int countWithin(List list, qint64 bytes);

} // namespace HeavyLists
