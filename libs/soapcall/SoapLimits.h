#pragma once

#include <QtGlobal>

// The bounds of every SOAP call, beside the silence watchdog of the transport.
//
// Reply cap: 64 MiB. The largest real reply is the segment archive sent as Base64 (a few
// megabytes); a reply above the cap is refused as a network failure before it can exhaust
// memory. Deadline: 120 s for a whole call, request and reply, so a server that trickles a few
// bytes now and then cannot keep a call (and the window waiting on it) alive for ever.
// Short deadline: 3 s, for the calls sent while the program closes.
//
// The environment variables override the defaults (tests lower them); a value that is not a
// positive number keeps the default. Read when a transport is made.
class SoapLimits
{
public:
    static constexpr qint64 DefaultReplyCap = qint64(64) * 1024 * 1024;
    static constexpr int DefaultDeadline = 120000;
    static constexpr int DefaultShortDeadline = 3000;

    static constexpr char ReplyCapVariable[] = "KOV_SOAP_REPLY_CAP";
    static constexpr char DeadlineVariable[] = "KOV_SOAP_DEADLINE_MS";
    static constexpr char ShortDeadlineVariable[] = "KOV_SOAP_SHORT_DEADLINE_MS";

    // Bytes.
    static qint64 replyCap();
    // Milliseconds.
    static int deadline();
    static int shortDeadline();
};
