#!/usr/bin/env python3
"""A fake sign-on, number-check and anti-abuse service on 127.0.0.1 whose tasks keep running.

usage: RefreshingHost.py PORT_FILE REQUEST_LOG

Any user and password sign in; the sign-on names a number-check account of the first provider.
The number check has one batch checking for good and four finished ones, the anti-abuse check
one task checking for good and three finished ones; at each query a running task's count and
one finished row change, so that every 5 s pass redraws the monitors and the finished lists.
The quick check has one record checking for good and three finished ones, f2 to f4; at each
query f2's memo changes. The fee query answers one batch.
Two files the client's driver makes steer the host: once the file the environment variable
KOV_HOST_DROP names exists, the finished batch it names is no longer listed; where
KOV_HOST_REPLY_GATE names a file, the fee query is answered only once that file exists (a late
reply).
Every other call gets a SOAP fault, every GET a 404. Once it listens, "<port>" is written to
PORT_FILE; each request appends "METHOD PATH [SOAP operation]" to REQUEST_LOG.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
from RecordingHost import RecordingHandler, serve  # noqa: E402


def records(rows):
    """A list as the sign-on and number-check services send it: a member per record."""
    reply = dict(rtnCode=1, rtnMemo='', rsCount=len(rows))
    reply.update((str(i), row) for i, row in enumerate(rows))
    return reply


def rs_records(rows):
    """A list as the anti-abuse service sends it: the records in "rs"."""
    return dict(rtnCode=1, rtnMemo='', rsCount=len(rows), rs=rows)


def now():
    return time.strftime('%Y-%m-%d %H:%M:%S')


def batch(batchid, status, count, submitted=None, **more):
    return dict(dict(batchid=batchid, batchtype='1', detail='a\r\nb\r\nc\r\nd\r\n原始文件：%s.txt' % batchid,
                     resulttj='', usercode='demo', submittime=submitted or now(), tftime='', vftime='', isverify='1',
                     settlefee='', giftfee='', numcount='1000', dlcount='0', finishcount=str(count),
                     optstatus=status), **more)


def dealing(n):
    return records([batch('B-run', '2', n % 1000)])


def dropped(batchid):
    """Whether the driver has had the batch leave the list: the file names it."""
    drop = os.environ.get('KOV_HOST_DROP')
    if not drop or not os.path.exists(drop):
        return False
    with open(drop, encoding='utf-8') as f:
        return f.read().strip() == batchid


# The finished batches' times: only B-1's count changes from one query to the next.
STARTED = time.strftime('%Y-%m-%d %H:%M:%S')


def finished(n):
    return records([batch('B-%d' % i, '3', 1000 + (n if i == 1 else 0), submitted=STARTED, ispass='1',
                          isdeliver='0', finishtime=STARTED, delivertime='')
                    for i in (1, 2, 3, 4) if not dropped('B-%d' % i)])


def costs(n):
    """The fee query's answer, once the driver lets it go where it is held."""
    gate = os.environ.get('KOV_HOST_REPLY_GATE')
    while gate and not os.path.exists(gate):
        time.sleep(0.02)
    return records([dict(serialnum='1', batchid='B-1', batchtype='1', detail='d', usercode='demo',
                         submittime=now(), finishtime=now(), numcount='1000', finishcount='1000',
                         price='0.01', settlefee='10', giftfee='0')])


def shkj_record(ltfid, status, real, memo):
    return dict(uqrycode='Q-' + ltfid, detail='文件：%s.txt\r\n号码：1000' % ltfid, hmzs='1000',
                ltf_tj='实号|未知|实号:%d个' % real, ltf_list='1000,%d,%d' % (1000 - real, real),
                forecast_tj='空号:100|停机:50|关机:50|实号:800|x', forecast_list='100,50,50,800',
                inserttime=now(), finishtime='' if status == '1' else now(), dealstatus=status,
                ltfid=ltfid, memo=memo)


def shkj_records(n):
    return rs_records([shkj_record('f1', '1', 0, 'f1'), shkj_record('f2', '2', 200, 'f2 %d' % n),
                       shkj_record('f3', '2', 300, 'f3'), shkj_record('f4', '2', 400, 'f4')])


def task(taskid, state, count, **more):
    return dict(dict(taskid=taskid, state=state, pnumfiletype='1', origfilename=taskid + '.txt',
                     create_time=now(), hmzs='1000', fee_count=str(count),
                     duefee='1', settlefee='1', usercode='demo'), **more)


def wool_running(n):
    return rs_records([task('900', '4', n % 1000)])


def wool_finished(n):
    return rs_records([task('90%d' % i, '5', 1000 + (n if i == 1 else 0), zcsl='600', ycsl='300', wzsl='100',
                            finish_time=now()) for i in (1, 2, 3)])


USER = dict(userid='7', usercode='demo', username='演示', lastlogintime='2026-12-01 08:00:00',
            lastloginip='127.0.0.1', starttime='2026-01-01', endtime='2027-12-31',
            remainmoney='100', summoney='100', giftmoney='0', sumgiftmoney='0', regtype='normal')

ANSWERS = {
    'UserLogin': dict(rtnCode=1, rtnMemo='ok', userHash='HASH-demo', user=USER),
    'GetUserSSO': records([dict(serialnum='1', userID='7', sysCode='1', userCode='demo', userMoney='5',
                                userGiftMoney='0', status='1', starttime='2026-01-01', endtime='2027-12-31')]),
    'GetSysAccount': dict(rtnCode=1, rtnMemo='', userCode='demo', userPwd='pw'),
    'HeartBeat': dict(rtnCode=1, refreshParam='0', refreshStamp='1'),
    'HeartBeat2': dict(rtnCode=1, refreshParam='0', refreshStamp='1'),
    'GetSysParam': dict(rtnCode=1, srvStatus='1'),
    'GetUserBalance': dict(rtnCode=1, remainmoney='5', giftmoney='1', topaymoney='0', validnum='9'),
    'GetServerTime': lambda n: dict(rtnCode=1, serverTime=now()),
    'Encrypt': dict(rtnCode=1, encryptData='e'),
    'UserServiceVerify': dict(rtnCode=1, rtnMemo='ok'),
    'GetDealInfo': dealing,
    'GetFinishedInfo': finished,
    'GetfhymTask': wool_running,
    'GetfhymHt': wool_finished,
    'GetChargeInfo': records([]),
    'GetCostInfo': costs,
    'GetShkjInfo': shkj_records,
}


class Handler(RecordingHandler):

    def do_POST(self):
        body = self.posted()
        operation = self.operation(body)
        count = self.record(operation)
        answer = ANSWERS.get(operation)
        if answer is None:
            self.answer_fault()
            return
        self.answer_value(operation, answer(count) if callable(answer) else answer)


def main(argv):
    serve(argv, Handler, __doc__)


if __name__ == '__main__':
    main(sys.argv)
