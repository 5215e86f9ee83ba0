#pragma once

#include <QDialog>
#include <QString>

class QCloseEvent;
class QVBoxLayout;

namespace checktabs {

class UploadForm;

// The modal dialog "上传数据" around a module's upload form: dataUpdated() when the form
// queued a file, then it closes. The subclass owns the dialog's form and builds the upload
// form; the upload form goes first when the dialog is destroyed.
class SubmitDialog : public QDialog
{
    Q_OBJECT

public:
    ~SubmitDialog() override;

signals:
    void dataUpdated();

public slots:
    void onDataUpdated();

protected:
    // destroyedLine: the system line written when the dialog is gone.
    SubmitDialog(QWidget *parent, const QString &destroyedLine);

    // Called by the subclass once its form is set up; the dialog takes form into layout.
    // acceptOnUpdate: a queued file also accepts the dialog.
    void install(UploadForm *form, QVBoxLayout *layout, bool acceptOnUpdate);
    UploadForm *form() const;

    void closeEvent(QCloseEvent *event) override;

private:
    UploadForm *m_form = nullptr;
    QString m_destroyedLine;
    bool m_acceptOnUpdate = false;
};

} // namespace checktabs
