// make_markup_seeds <folder>: writes the seeds of the MarkupRebuild target, small pages of
// what the panels show: HTML (a first byte 0) of tables, forms, inline SVG and MathML,
// "noscript", a script holding "<!--" and document.write, repeated body tags, a template,
// misnested formatting and a legacy document type; XML (a first byte 1) as XHTML with HTML's
// named entities, SVG, and a document whose entities make elements.

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

const char *const kHtml[][2] = {
    {"table.html", "<!DOCTYPE html><table border=1><caption>c</caption><tr><th>a<td>b</table>"},
    {"form.html", "<form action=/x method=post><input name=a value='1'><select><option selected>x</select>"
                  "<textarea>\nt</textarea><button>go</button></form>"},
    {"svg.html", "<p>x<svg viewBox='0 0 10 10' xmlns:xlink='http://www.w3.org/1999/xlink'><circle r=5/>"
                 "<use xlink:href='#c'/><foreignObject><b>y</b></foreignObject></svg><math><mi>z</mi></math>"},
    {"noscript.html", "<head><noscript><style>p{}</style></noscript></head><body><noscript><p>on</p></noscript>"},
    {"script.html", "<script><!--\ndocument.write(\"<script src=a.js></script>\");\nif (a<b && c) {}\n--></script>"
                    "<p a=1 b=2>x</p>"},
    {"bodies.html", "<html lang=zh><body class=a><p>x<body id=b class=c><html dir=ltr>"},
    {"template.html", "<template><tr><td>x</td></tr></template><pre>\n\ny</pre>"},
    {"misnested.html", "<b>1<i>2</b>3</i><a href=x>4<p>5</a>6<table><td>7</table>"},
    {"legacy.html", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"
                    "<meta http-equiv=Content-Type content='text/html; charset=gbk'><font color=red>&nbsp;&amp;</font>"},
};

const char *const kXml[][2] = {
    {"xhtml.xml", "<?xml version='1.0' encoding='utf-8'?><!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                  "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><html xmlns='http://www.w3.org/1999/xhtml'>"
                  "<body><p class='a'>x&nbsp;y&copy;</p></body></html>"},
    {"svg.xml", "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10'>"
                "<defs><circle id='c' r='5'/></defs><use xlink:href='#c'/><![CDATA[x]]></svg>"},
    {"entities.xml", "<!DOCTYPE r [<!ENTITY a \"<b/><b/>\"><!ENTITY c \"&a;&a;&a;\">]><r>&c;&c;</r>"},
};

bool write(const QDir &folder, const char *name, char kind, const char *text)
{
    QFile file(folder.filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::WriteOnly) && file.write(QByteArray(1, kind) + text) > 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_markup_seeds <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    for (const auto &page : kHtml) {
        if (!write(folder, page[0], '\0', page[1]))
            return 1;
    }
    for (const auto &document : kXml) {
        if (!write(folder, document[0], '\1', document[1]))
            return 1;
    }
    return 0;
}
