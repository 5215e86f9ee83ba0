#pragma once

#include <core/engine/kovcore_global.h>

#include <QString>

// The machine code: 32 lower-case hexadecimal digits that identify this computer, the MD5 of
// its processor signature and the system's machine id. Stateless; each call stands alone and
// runs nothing but reads of the processor and two system files.
class KOVCORE_EXPORT HardWareManage
{
public:
    HardWareManage() = default;

    // Stable for one machine. Without a readable identity it falls back on the processor
    // signature and a time stamp, which gives another code on every call.
    QString getMachineCode();
    // The identity text that is hashed: "CpuID <signature>" and "MachineID <id>" on two lines
    // ended by "\r\n"; "" when the machine id cannot be read. (It takes the place of the
    // output of the Windows script of earlier releases; no script is written or run.)
    QString exeScript();
    // EDX and EAX of CPUID leaf 1, in this order, as 16 upper-case hexadecimal digits.
    QString getCpuID();
    // The local time "yyyy-MM-dd hh:mm:ss zzz " followed by six random digits from 0 to 8.
    QString getTimeStamp();
    // The hardware address of the first network interface; "" when there is none.
    QString getMAC();
};
