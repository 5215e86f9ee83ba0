#pragma once

#include "BrowserStandIn.h"
#include "DebugCapture.h"
#include "FakeOpener.h"
#include "NoBrowser.h"
#include "ScopedEnvironment.h"
#include "TestBound.h"

#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <memory>

// The desktops a link of the client is tried on, for a scope, a row each (column "opener"): no
// opener; Debian's xdg-open where no browser is installed (skipped elsewhere); openers that
// cannot open the address, printing it (ending with 1, 3 or 4, or BROWSER naming one that ends
// with 1, without xdg-open and beside Debian's); one that runs on past its wait, as one running a
// browser in the foreground, and fails later. All but the last are told. The stand-in is off
// meanwhile (NoBrowser).
class OpenerRow
{
public:
    enum Kind { NoOpener, DebiansXdgOpen, FailingOpener, FailingBrowser, FailingBrowserBesideDebiansXdgOpen, OpenerRunningOn };

    static void addColumn() { QTest::addColumn<int>("opener"); }
    // Every row, named after its desktop, for a test whose only column is "opener".
    static void addRows()
    {
        addColumn();
        for (int row = 0; row < count(); ++row)
            QTest::newRow(name(row)) << row;
    }
    static int count() { return kRows; }
    static const char *name(int row) { return rows()[row].name; }

    OpenerRow(int row, BrowserStandIn *standIn)
        : m_kind(rows()[row].kind)
        , m_noBrowser(standIn)
        // A failing opener's end is awaited whatever the load; one running on is waited for
        // a moment.
        , m_wait("KOV_LINK_OPENER_WAIT_MS",
                 m_kind == OpenerRunningOn ? QByteArray("1") : QByteArray::number(TestBound::pastTheBoundMs()))
    {
        const int status = rows()[row].status;
        if (m_kind == FailingOpener)
            m_opener = std::make_unique<FakeOpener>(status);
        else if (m_kind == OpenerRunningOn)
            m_opener = std::make_unique<FakeOpener>(status, FakeOpener::Ends::WhenLetGo);
        else if (m_kind == FailingBrowser || m_kind == FailingBrowserBesideDebiansXdgOpen)
            m_opener = std::make_unique<FakeOpener>(status, FakeOpener::Ends::AtOnce, QStringLiteral("failing-browser"));
        if (m_kind == FailingBrowser || m_kind == FailingBrowserBesideDebiansXdgOpen)
            m_browser = std::make_unique<ScopedEnvironment>("BROWSER", QFile::encodeName(m_opener->program()));
        if (m_kind == DebiansXdgOpen || m_kind == FailingBrowserBesideDebiansXdgOpen)
            m_path = std::make_unique<ScopedEnvironment>("PATH", FakeOpener::systemPath());
    }
    OpenerRow(const OpenerRow &) = delete;
    OpenerRow &operator=(const OpenerRow &) = delete;

    // Why a row cannot run here, "" where it can.
    static QString skipped(int row)
    {
        const Kind kind = rows()[row].kind;
        return kind == DebiansXdgOpen || kind == FailingBrowserBesideDebiansXdgOpen ? FakeOpener::withoutDebiansXdgOpen()
                                                                                    : QString();
    }
    bool isValid() const { return !m_opener || m_opener->isValid(); }
    // Whether the user is told that the address was not opened.
    bool told() const { return m_kind != OpenerRunningOn; }

    // Where the opener runs on, right after the link was handed on: waits for its wait's end
    // once the opener waits (capture sees it), the window's loop running on meanwhile and
    // nothing shown on window; then lets the opener fail and waits until
    // that is seen, nothing shown still. The test fails where not.
    void runOn(QWidget *window, const DebugCapture &capture)
    {
        QVERIFY(m_opener->blockUntilWaiting());
        KOV_TRY_COMPARE(DebugCapture::countEndingWith(capture.lines(), QStringLiteral("ms: the address counts as opened")), 1);
        bool posted = false;
        QTimer::singleShot(0, window, [&posted] { posted = true; });
        KOV_TRY_VERIFY(posted);
        QCOMPARE(m_opener->ended(), 0);
        QVERIFY(!window->findChild<QMessageBox *>());
        QVERIFY(m_opener->letGo());
        KOV_TRY_COMPARE(
            DebugCapture::countEndingWith(capture.lines(), QStringLiteral("\" ended with status 1 after its wait")), 1);
        QVERIFY(!window->findChild<QMessageBox *>());
    }

private:
    struct Row
    {
        const char *name;
        Kind kind;
        int status;
    };
    static constexpr int kRows = 8;
    static const Row *rows()
    {
        static const Row all[kRows] = {
            {"no opener", NoOpener, 0},
            {"Debian's xdg-open without a browser", DebiansXdgOpen, 0},
            {"an opener ending with 1", FailingOpener, 1},
            {"an opener ending with 3", FailingOpener, 3},
            {"an opener ending with 4", FailingOpener, 4},
            {"BROWSER ending with 1", FailingBrowser, 1},
            {"BROWSER ending with 1 beside Debian's xdg-open", FailingBrowserBesideDebiansXdgOpen, 1},
            {"an opener running on past its wait", OpenerRunningOn, 1},
        };
        return all;
    }

    Kind m_kind;
    NoBrowser m_noBrowser;
    ScopedEnvironment m_wait;
    std::unique_ptr<FakeOpener> m_opener;
    std::unique_ptr<ScopedEnvironment> m_browser;
    std::unique_ptr<ScopedEnvironment> m_path;
};
