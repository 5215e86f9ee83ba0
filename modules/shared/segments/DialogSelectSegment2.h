#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class QLabel;
class QMovie;
class QStandardItemModel;

namespace Ui {
class DialogSelectSegment2;
}

// The modal dialog "选择号段": a province and city from the region tree, the city's segments
// with their dynamic figures, brought up to date by a segment update on every city click,
// and the rows the user selects. "确定" writes the chosen segments to a segment file under
// the private temporary folder and accepts.
//
// Graphical thread only. An update runs in a SegmentUpdate thread that deletes itself when
// its run ends; the dialog neither waits for it nor is touched by it once destroyed. While an
// update runs the region tree and the quick position are disabled, so one runs at a time.
class DialogSelectSegment2 : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSelectSegment2(QWidget *parent = nullptr);
    ~DialogSelectSegment2() override;

    // One list per selected segment row, in table order: the city, then the segment, the
    // four shares, the sample count, the recommendation and the age in days as stored.
    QList<QStringList> getSelectedSegmentsInfo() const;
    // "fullpath" and "filename" of the segment file written by the last confirmation.
    QMap<QString, QString> getSaveFileName() const;
    // True once "确定" was clicked.
    bool isAppend() const;

    // Control or Shift held on the table: extended selection; released: a click toggles.
    bool eventFilter(QObject *watched, QEvent *event) override;

    void loadCity();
    void saveToFile();
    void initTable(int rows);
    void setDefaultSegState();
    void showFetchAnimation();
    // byUser: the user asked for the rows (a filter, a range), not a city's update that ended
    // meanwhile: only then may the row found go to the keyboard.
    void fetchSegmentData(bool byUser = true);
    void renderViewPort(int value);
    // New labels without parent: the sample bar and the recommendation stars.
    QLabel *createSampleLabel(double value);
    QLabel *createNumberLabel(double value);

private slots:
    void on_treeView_clicked(const QModelIndex &index);
    void on_allRB_clicked();
    void on_cmccRB_clicked();
    void on_cutcRB_clicked();
    void on_ctccRB_clicked();
    void on_selfRB_clicked();
    void on_startEdit_textChanged(const QString &text);
    void on_endEdit_textChanged(const QString &text);
    void on_pushButtonAppend_clicked();
    void on_pushButtonClose_clicked();
    void onUpdateMessage(QString message, int code);
    void onSlideValueChanged(int value);
    void onSegmentUpdateFinished();
    void sortByColumnOffset(int column);
    void on_tableWidget_itemSelectionChanged();
    void on_pushButtonClear_clicked();
    void on_pushButtonPosition_clicked();
    void on_startEdit_returnPressed();

private:
    void refillRange();
    // Sorts by a value column in the order the header shows.
    void sortRows(int column);
    void setSelectedCount(int count);

    Ui::DialogSelectSegment2 *ui;
    QStandardItemModel *m_regionModel = nullptr;
    QString m_city;
    QString m_province;
    QMovie *m_fetchMovie = nullptr;
    QMap<QString, QString> m_saveFile;
    bool m_append = false;
    bool m_updating = false;
};
