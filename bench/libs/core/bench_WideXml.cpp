// Reads one wide XML body, as the SOAP answer of a service call or as the data-configuration
// document, and prints how long the reader took, whether it read the body and the process's
// peak resident memory. One body per run, so that each peak is its own:
//   ./bench/bench_core_WideXml attributes|elements|declarations <count> soap|document
// attributes: one element of count attributes; elements: count empty elements;
// declarations: count elements, each declaring XmlBounds::MaxAttributes namespaces (the
// widest answer the bounds admit costs the namespace-aware DOM parser most).

#include <base/XmlBounds.h>
#include <core/services/DataConfig_p.h>
#include <soapcall/SoapMessage.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// An empty element of count attributes of different names: name="" or xmlns:name="urn:x".
QByteArray wideElement(int count, const QByteArray &prefix, const QByteArray &value)
{
    QByteArray element("<w");
    for (int i = 0; i < count; ++i)
        element += " " + prefix + "a" + QByteArray::number(i, 36) + "=\"" + value + "\"";
    return element + "/>";
}

QByteArray wideContent(const char *kind, int count)
{
    if (std::strcmp(kind, "attributes") == 0)
        return wideElement(count, QByteArray(), QByteArray());
    if (std::strcmp(kind, "declarations") == 0)
        return wideElement(XmlBounds::MaxAttributes, "xmlns:", "urn:x").repeated(count);
    return QByteArray("<a/>").repeated(count);
}

long peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::printf("usage: %s attributes|elements|declarations <count> soap|document\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const bool soap = std::strcmp(argv[3], "soap") == 0;

    const QByteArray content = wideContent(argv[1], count);
    const QByteArray body =
        soap ? "<?xml version=\"1.0\"?><E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\">"
               "<E:Body><n:Response xmlns:n=\"urn:x\"><return>v</return>"
                   + content + "</n:Response></E:Body></E:Envelope>"
             : "<?xml version=\"1.0\"?><Halvane><banner_ad>v</banner_ad>" + content + "</Halvane>";
    const QString text = soap ? QString() : QString::fromUtf8(body);

    QElapsedTimer timer;
    timer.start();
    bool read = false;
    if (soap) {
        SoapMessage message;
        read = message.setContent(body);
    } else {
        DataConfig config;
        read = readDataConfig(config, text);
    }
    std::printf("%s %d %s: %d bytes, %s in %lld ms, peak %ld MiB\n", argv[1], count, argv[3],
                body.size(), read ? "read" : "refused", timer.elapsed(), peakMiB());
    return 0;
}
