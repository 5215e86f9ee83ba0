/*
 * Opens the pack selection dialog modally, either bare from the strip's own button or preset from
 * a tab's row button. The row data is split on '-' into region and, for "FREE" rows, the period
 * and carrier filter. The dialog's signals are relayed to this panel's own signals only while the
 * dialog runs, and a reservation from the bare dialog is reported after it closes.
 */
#include "FormCommandArea_p.h"
#include "ui_FormCommandArea.h"

#include "DialogSelectSegment_p.h"

#include <base/DebugLine.h>

#include <QPointer>
#include <QStringList>

FormCommandArea::FormCommandArea(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::FormCommandArea)
{
    ui->setupUi(this);
    initUI();
}

FormCommandArea::~FormCommandArea()
{
    delete ui;
    DebugLine::write(QStringLiteral("FormCommandArea Destroyed."));
}

void FormCommandArea::initUI()
{
    ui->pushButtonFree->setProperty("class", QStringLiteral("big-red-bg"));
    ui->pushButtonFree->setCursor(Qt::PointingHandCursor);
    ui->widget->setProperty("class", QStringLiteral("blackborder"));
}

void FormCommandArea::setAccountInfo(QMap<QString, QString> info)
{
    m_accountInfo = info;
}

void FormCommandArea::on_pushButtonFree_clicked()
{
    // Stack dialog: it and its relay end when this slot returns.
    DialogSelectSegment dialog;
    dialog.setAccountInfo(m_accountInfo);
    const auto relay = connect(&dialog, &DialogSelectSegment::zxshDownDataUpdated, this,
                               &FormCommandArea::zxshDownDataUpdated);
    // The panel may be deleted while exec() runs its event loop; the reservation signal is emitted
    // only if it still exists.
    QPointer<FormCommandArea> self(this);
    const int result = dialog.exec();
    disconnect(relay);
    // Only the order signal is relayed live here; the reservation is reported once, after an
    // accepted dialog that did reserve.
    if (self && result == QDialog::Accepted && dialog.isReserved())
        emit zxshReserveDataUpdated();
}

void FormCommandArea::onRowButtonClicked(QString type, QString data)
{
    // Missing fields read as empty through value(); "A-B-7-X" gives province "A", city "B", period
    // "7" and carrier "X".
    const QStringList parts = data.split(QLatin1Char('-'));
    QString province;
    QString city;
    QMap<QString, QString> filter;
    if (type == QLatin1String("HOTAREA") || type == QLatin1String("RESERVE")) {
        province = parts.value(0);
        city = parts.value(1);
    } else if (type == QLatin1String("FREE")) {
        QStringList quoted;
        for (const QString &part : parts)
            quoted << QLatin1Char('"') + part + QLatin1Char('"');
        // Logs the parts, e.g. ("A", "B", "7", "X").
        DebugLine::write(QLatin1Char('(') + quoted.join(QLatin1String(", ")) + QLatin1Char(')'));
        province = parts.value(0);
        city = parts.value(1);
        filter.insert(QStringLiteral("updatedays"), parts.value(2));
        filter.insert(QStringLiteral("isp"), parts.value(3));
    }

    DialogSelectSegment dialog;
    dialog.setAccountInfo(m_accountInfo);
    // The preset goes in before setRegion, whose query then finds the period and carrier already
    // chosen; an empty filter leaves the dialog's defaults.
    dialog.setFilter(filter);
    dialog.setRegion(province, city);
    const auto downRelay = connect(&dialog, &DialogSelectSegment::zxshDownDataUpdated, this,
                                   &FormCommandArea::zxshDownDataUpdated);
    const auto reserveRelay = connect(&dialog, &DialogSelectSegment::zxshReserveDataUpdated, this,
                                      &FormCommandArea::zxshReserveDataUpdated);
    // Here both signals are relayed while the dialog runs.
    dialog.exec();
    // The relays end with the dialog, also when the panel went first.
    disconnect(downRelay);
    disconnect(reserveRelay);
}
