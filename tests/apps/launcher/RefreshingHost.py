#!/usr/bin/env python3
"""A fake sign-on, number-check and anti-abuse service on 127.0.0.1 whose tasks keep running.

usage: RefreshingHost.py PORT_FILE REQUEST_LOG

Any user and password sign in; the sign-on names a number-check account of the first provider.
The number check has one batch checking for good and three finished ones, the anti-abuse check
one task checking for good and three finished ones; at each query a running task's count and
one finished row change, so that every 5 s pass redraws the monitors and the finished lists.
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


def batch(batchid, status, count, **more):
    return dict(dict(batchid=batchid, batchtype='1', detail='a\r\nb\r\nc\r\nd\r\n原始文件：%s.txt' % batchid,
                     resulttj='', usercode='demo', submittime=now(), tftime='', vftime='', isverify='1',
                     settlefee='', giftfee='', numcount='1000', dlcount='0', finishcount=str(count),
                     optstatus=status), **more)


def dealing(n):
    return records([batch('B-run', '2', n % 1000)])


def finished(n):
    return records([batch('B-%d' % i, '3', 1000 + (n if i == 1 else 0), ispass='1', isdeliver='0',
                          finishtime=now(), delivertime='') for i in (1, 2, 3)])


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
    'GetCostInfo': records([]),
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
