#pragma once

#include <QByteArray>

// The lists that a heavy user's account holds, as the services send them: every record
// carries every member its list names, with values of a realistic length, so that a reply is
// as short as such a list can be. The readers must read them whole up to the reply cap.
namespace HeavyLists {

enum List {
    AbuseFinished, // the anti-abuse service's finished tasks (GetfhymHt): an array "rs" of tasks
                   // of 21 members, about 430 bytes each (20,000: 8.6 MB)
    NumberCheckFees, // the number check's fee records (GetCostInfo): records of 12 members as the
                     // members of the reply, about 300 bytes each (40,000, a year's: 11.9 MB)
    NumberCheckFinished, // the number check's finished batches (GetFinishedInfo) as the members
                         // of the reply: their 17 members and four more the client does not
                         // read, about 550 bytes each
    QuickCheckTasks, // the quick check's tasks (GetShkjInfo): an array "rs" of records of 12
                     // members, about 330 bytes each
    Packs,           // the self-selected packs (GetUsrSlfSltPackSltInfo): an array "rs" of
                     // records of 4 members, about 90 bytes each
};

const char *name(List list);

// The reply text of code 1 of count records of the list, the records told apart by their ids.
QByteArray reply(List list, int count);
// The most records of the list whose reply is at most bytes long.
int countWithin(List list, qint64 bytes);

} // namespace HeavyLists
