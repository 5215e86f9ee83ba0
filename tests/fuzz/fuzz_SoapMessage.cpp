// The body of every HTTP answer of the services, read as a SOAP 1.1 message: no DTD and no
// deep nesting reach the DOM parser.

#include "FuzzSupport.h"

#include <soapcall/SoapMessage.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::ensureApplication();
    SoapMessage message;
    const bool read = message.setContent(FuzzSupport::bytes(data, size));
    // What is no envelope reads as a Client fault that says why.
    if (!read) {
        FUZZ_CHECK(message.isFault());
        FUZZ_CHECK(message.faultCode() == SoapMessage::Client);
        FUZZ_CHECK(!message.faultString().isEmpty());
    }
    const bool fault = message.isFault();
    const QString value = message.returnValue();
    // Nothing read expands: without a DTD a value is never longer than the body it came in.
    FUZZ_CHECK(value.size() <= int(size));
    const QString faultText = message.faultString();
    message.faultCode();

    // A fault changes its code and keeps its text.
    message.setFaultCode(SoapMessage::Server);
    FUZZ_CHECK(message.isFault());
    FUZZ_CHECK(message.faultCode() == SoapMessage::Server);
    if (fault)
        FUZZ_CHECK(message.faultString() == faultText);
    return 0;
}
