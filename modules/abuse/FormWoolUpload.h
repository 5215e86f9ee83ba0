#pragma once

#include <QMap>
#include <QMultiMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMovie;

namespace Ui {
class FormWoolUpload;
}

// The upload list of the anti-abuse page: the user's queue rows of module "wool". Files are
// queued through the submit dialog; ticked rows are deleted in any state, and each row shows
// what the service answered. Ticks and the selection are kept by file id across redraws.
class FormWoolUpload : public QWidget
{
    Q_OBJECT

public:
    explicit FormWoolUpload(QWidget *parent = nullptr);
    ~FormWoolUpload() override;

public slots:
    void setAccountInfo(QMap<QString, QString> info);
    void onDataUpdated();
    void on_checkBox_clicked();
    void on_pushButtonAddFile_clicked();
    void on_pushButtonDel_clicked();
    void onPushButtonViewsClicked();
    void on_tableWidget_cellDoubleClicked(int row, int column);

private:
    void showNoData();
    void showLoading();
    // False, after the sign-on refusal, while signed out.
    bool checkUserState();
    void refreshUploads();
    void fillUploadTable(const QStringList &keys, const QMultiMap<QString, QString> &rows, int count);
    void setUploadCell(int row, int column, const QString &key, const QString &value,
                       const QMap<QString, QString> &record);
    void showResponseDetail(int row);

    Ui::FormWoolUpload *ui;
    QMap<QString, QString> m_accountInfo;
    int m_userState = 1;
    QStringList m_fieldKeys;
    QStringList m_headerLabels;
    QMovie *m_movieUploading;
    QMovie *m_movieLoading;

    friend class tst_FormWoolUpload;
};
