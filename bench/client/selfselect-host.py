#!/usr/bin/env python3
"""A fake sign-on and workbench service on 127.0.0.1 for the self-select page by hand.

usage: selfselect-host.py PORT_FILE REQUEST_LOG

Answers what a sign-in and the page "实号快‘拣’" ask, well enough that any user and password
sign in (as "demo") and the task list "自选实号列表" shows three tasks, the first one
"处理中" for good, so that the page asks for its tasks again every 5 s. Each answer of the
task query carries the running count of such queries in that task's real count ("rpnum"),
so a picture tells which refresh it shows; the tasks' update periods differ (7, 30 and 90
days), so that a sort on "更新时间" shows.

The quick check "实号快检" gets four records: f1 checks for good, so that the page asks for
its records every 5 s (its memo carries the count of those queries), and f2 to f4 are finished,
with 200, 300 and 400 real numbers of 1000; a result download is admitted, and its file (a
short "zip") names the record it is of. The segment service's update of a city answers after
1.5 s that nothing is new, so a city of "选择号段" loads for that long.

Every other call gets a SOAP fault, every GET a 404. One port is taken from the system; once it
listens, "<port>" is written to PORT_FILE. Each request appends "METHOD PATH [SOAP operation]"
to REQUEST_LOG, and the record id of a result download.
"""

import base64
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'support'))
from RecordingHost import RecordingHandler, serve  # noqa: E402


def records(rows, **fields):
    return dict(rtnCode=1, rsCount=len(rows), rs=rows, **fields)


def tasks(count):
    today = time.strftime('%Y-%m-%d')
    common = dict(isp='0', neednum='200', finishtime='')
    return records([
        dict(common, ssid='S-101', dealstatus='1', province='广东', city='深圳', updatedays='7',
             rpnum=str(count), inserttime=today + ' 09:00:00'),
        dict(common, ssid='S-102', dealstatus='2', province='北京', city='北京', updatedays='30',
             rpnum='180', inserttime=today + ' 08:00:00'),
        dict(common, ssid='S-103', dealstatus='3', province='上海', city='上海', updatedays='90',
             rpnum='150', inserttime=today + ' 07:00:00'),
    ])


def shkj_record(ltfid, status, real, count=0):
    today = time.strftime('%Y-%m-%d')
    return dict(uqrycode='Q-' + ltfid, detail='文件：%s.txt\r\n号码：1000' % ltfid, hmzs='1000',
                ltf_tj='实号|未知|实号:%d个' % real, ltf_list='1000,%d,%d' % (1000 - real, real),
                forecast_tj='空号:100|停机:50|关机:50|实号:800|x', forecast_list='100,50,50,800',
                inserttime=today + ' 09:00:00', finishtime='' if status == '1' else today + ' 09:01:05',
                dealstatus=status, ltfid=ltfid, memo='%s %d' % (ltfid, count) if count else ltfid)


def shkj_records(count):
    return records([shkj_record('f1', '1', 0, count), shkj_record('f2', '2', 200),
                    shkj_record('f3', '2', 300), shkj_record('f4', '2', 400)])


def result_file(ltfid):
    content = b'PK\x03\x04 result of ' + ltfid.encode('ascii', 'replace') + b' ' + b'z' * 300
    return dict(rtnCode=1, rtnMemo='', fileContent=base64.b64encode(content).decode('ascii'))


USER = dict(userid='7', usercode='demo', username='演示', lastlogintime='2026-12-01 08:00:00',
            lastloginip='127.0.0.1', starttime='2026-01-01', endtime='2027-12-31',
            remainmoney='100', summoney='100', giftmoney='0', sumgiftmoney='0', regtype='normal')
QUOTA = dict(rtnCode=1, monthDownShzs='100', monthMaxDownShzs='1000', zxshMonthDownShzs='0',
             zxshMonthMaxDownShzs='5000', zxshMonthDownIn7dayShzs='0',
             zxshMonthMaxDownIn7dayShzs='5000', monthStartTime='2026-12-01 00:00:00',
             monthEndTime='2026-12-31 23:59:59')

# Answers by operation; a function takes the number of that operation's requests so far.
ANSWERS = {
    'UserLogin': dict(rtnCode=1, rtnMemo='ok', userHash='HASH-demo', user=USER),
    'GetUserSSO': dict(rtnCode=1, rtnMemo='', rsCount=0),
    'HeartBeat': dict(rtnCode=1, refreshParam='0', refreshStamp='1'),
    'GetServerTime': lambda n: dict(rtnCode=1, serverTime=time.strftime('%Y-%m-%d %H:%M:%S')),
    'Encrypt': dict(rtnCode=1, encryptData='e'),
    'GetUserZXSHServiceInfo': QUOTA,
    'GetZxshTaskInfo': tasks,
    'GetUsrSlfSltPackSltInfo': records([]),
    'GetMyHmyyInfo': records([]),
    'GetHotAreaUpdateInfo': records([]),
    'GetShkjInfo': shkj_records,
    'UserServiceVerify': dict(rtnCode=1, rtnMemo='ok'),
    'DlDySegInfo': dict(rtnCode=0, rtnMemo='m'),
    'chkBaseSegVersion': dict(rtnCode=0, rtnMemo='m'),
}

# Operations answered late, in seconds.
LATE = {'DlDySegInfo': 1.5}
LTFID = re.compile(rb'<(?:[\w.-]+:)?ltfid[^>]*>([^<]*)<')


class Handler(RecordingHandler):

    def do_POST(self):
        body = self.posted()
        operation = self.operation(body)
        if operation == 'DlShkjResultFile':
            found = LTFID.search(body)
            ltfid = found.group(1).decode('utf-8', 'replace') if found else ''
            self.record(operation + ' ' + ltfid)
            self.answer_value(operation, result_file(ltfid))
            return
        count = self.record(operation)
        time.sleep(LATE.get(operation, 0))
        answer = ANSWERS.get(operation)
        if answer is None:
            self.answer_fault()
            return
        self.answer_value(operation, answer(count) if callable(answer) else answer)


def main(argv):
    serve(argv, Handler, __doc__)


if __name__ == '__main__':
    main(sys.argv)
