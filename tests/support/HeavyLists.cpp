/*
 * Builds the JSON reply texts of a heavy user's lists and finds how many records fit in a byte
 * budget. record writes the ith record of a list, differing from the others only in its serial
 * number i + 1 and an id that grows with i, so no record is shorter than one before it. reply
 * joins count records after "rsCount", either in an array "rs" or as members of the reply keyed by
 * their index. countWithin measures an empty reply and single records to find the largest count
 * whose reply fits.
 */
#include "HeavyLists.h"

#include <climits>

namespace HeavyLists {

namespace {

// A record of the list, the ith.
QByteArray record(List list, int i)
{
    // n is one-based; id adds i to a fixed eight-digit base, so ids are distinct and their digit
    // count never falls as i grows.
    const QByteArray n = QByteArray::number(i + 1);
    const QByteArray id = QByteArray::number(20260000 + i);
    switch (list) {
    case AbuseFinished:
        return "{\"serialnum\":" + n + ",\"taskid\":" + id
               + ",\"usercode\":\"user01\",\"pnumfiletype\":\"1\","
                 "\"origfilename\":\"推广名单-2026年1月-" + id + ".txt\",\"hmzs\":120000,\"zcsl\":98000,"
                 "\"ycsl\":15000,\"wzsl\":7000,\"fee_count\":120000,\"create_time\":\"2026-01-02 10:11:12\","
                 "\"finish_time\":\"2026-01-02 11:12:13\",\"state\":\"3\",\"statestr\":\"已完成\","
                 "\"price\":\"0.0050\",\"duefee\":\"600.00\",\"settlefee\":\"600.00\",\"giftfee\":\"0.00\","
                 "\"memo\":\"第" + n + "批\",\"isdeliver\":\"0\",\"delivertime\":\"\"}";
    case NumberCheckFees:
        // These records are members of the reply object, keyed by the zero-based index in quotes,
        // so reply puts a comma before every one of them, the first included, because each follows
        // "rsCount".
        return "\"" + QByteArray::number(i) + "\":{\"serialnum\":" + n + ",\"batchid\":\"B" + id
               + "\",\"batchtype\":\"1\",\"detail\":\"批次：B" + id + "\\r\\n文件：numbers-" + id
               + ".txt\",\"usercode\":\"user01\",\"submittime\":\"2026-01-02 10:11:12\","
                 "\"finishtime\":\"2026-01-02 11:12:13\",\"numcount\":120000,\"finishcount\":120000,"
                 "\"price\":0.005,\"settlefee\":600,\"giftfee\":0}";
    case NumberCheckFinished:
        return "\"" + QByteArray::number(i) + "\":{\"serialnum\":" + n + ",\"batchid\":\"B" + id
               + "\",\"batchtype\":\"1\",\"detail\":\"批次：B" + id + "\\r\\n文件：numbers-" + id
               + ".txt\\r\\n号码：120000\","
                 "\"resulttj\":\"实号(60.5%)\\r\\n空号(20.1%)\\r\\n停机(9.4%)\\r\\n其他(10%)\","
                 "\"usercode\":\"user01\",\"submittime\":\"2026-01-02 10:11:12\","
                 "\"finishtime\":\"2026-01-02 11:12:13\",\"settlefee\":12.5,\"giftfee\":0,"
                 "\"numcount\":120000,\"dlcount\":2,\"finishcount\":120000,\"optstatus\":\"1\","
                 "\"ispass\":\"1\",\"isdeliver\":\"0\",\"delivertime\":\"\","
                 "\"chktype\":\"2\",\"memo\":\"第" + n + "批\",\"srcfile\":\"numbers-" + id
               + ".txt\",\"expiretime\":\"2026-02-01 11:12:13\"}";
    case QuickCheckTasks:
        return "{\"uqrycode\":\"Q" + id + "\",\"detail\":\"文件：numbers-" + id
               + ".txt\",\"hmzs\":120000,\"ltf_tj\":\"实号:72000,空号:30000,停机:12000,其他:6000\","
                 "\"ltf_list\":\"72000,30000,12000,6000\",\"forecast_tj\":\"实号:70000,空号:32000\","
                 "\"forecast_list\":\"70000,32000\",\"inserttime\":\"2026-01-02 10:11:12\","
                 "\"finishtime\":\"2026-01-02 11:12:13\",\"dealstatus\":\"2\",\"ltfid\":\"L" + id
               + "\",\"memo\":\"第" + n + "批\"}";
    case Packs:
        return "{\"province\":\"广东\",\"city\":\"深圳\",\"packno\":\"P0755" + id
               + "\",\"inserttime\":\"2026-01-02 10:11:12\"}";
    }
    // Reached only for a value outside the enumeration.
    return QByteArray();
}

} // namespace

const char *name(List list)
{
    switch (list) {
    case AbuseFinished: return "anti-abuse finished tasks";
    case NumberCheckFees: return "number-check fee records";
    case NumberCheckFinished: return "number-check finished batches with four members more";
    case QuickCheckTasks: return "quick-check tasks";
    case Packs: return "self-selected packs";
    }
    return "?";
}

QByteArray reply(List list, int count)
{
    // Three lists wrap their records in an array "rs"; the other two append them as members of the
    // top-level object.
    const bool inRs = list == AbuseFinished || list == QuickCheckTasks || list == Packs;
    QByteArray text = "{\"rtnCode\":1,\"rtnMemo\":\"成功\",\"rsCount\":" + QByteArray::number(count);
    text += inRs ? ",\"rs\":[" : "";
    for (int i = 0; i < count; ++i) {
        const QByteArray next = record(list, i);
        // Reserves once, from the first record's length plus a comma each and 64 bytes for the
        // frame, capped at INT_MAX; for example 420-byte records and count 1,000 reserve 421,064
        // bytes. Later records may be longer, so the text may still grow.
        if (i == 0)
            text.reserve(int(qMin<qint64>(qint64(next.size() + 1) * count + 64, INT_MAX)));
        // Inside "rs" the first record takes no comma.
        text += inRs && i == 0 ? next : "," + next;
    }
    return text + (inRs ? "]}" : "}");
}

int countWithin(List list, qint64 bytes)
{
    // A record is no shorter than those before it (its numbers grow): the record at the count
    // that records as short as the first would reach is the longest of those that fit.
    const qint64 room = bytes - reply(list, 0).size();
    // Each record costs its length plus a comma, and none is shorter than the first, so reach is
    // an upper bound on the count.
    const qint64 reach = room / (record(list, 0).size() + 1);
    // For example, a first record of 420 bytes and a room of 42,100 give a reach of 100; if record
    // 100 is 421 bytes, 42,100 / 422 gives 99. A budget below the empty reply makes room negative,
    // and the bound turns the count into 0.
    return int(qBound<qint64>(0, room / (record(list, int(qMin<qint64>(reach, INT_MAX))).size() + 1), INT_MAX));
}

} // namespace HeavyLists
