#pragma once

#include <QDialog>
#include <QRegExp>

namespace Ui {
class DialogSetValueFilter;
}

// "按照号码数值": the digits that positions 2 to 11 of the numbers to move must have, each
// position left empty for any digit. Typing or deleting in one position moves the focus on
// to the next.
class DialogSetValueFilter : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSetValueFilter(QWidget *parent = nullptr);
    ~DialogSetValueFilter() override;

    // "^1", one piece per position (its digit, or "\d" when empty), "$".
    QRegExp getRegExp() const;

private slots:
    void on_digi2Edit_textEdited(const QString &text);
    void on_digi3Edit_textEdited(const QString &text);
    void on_digi4Edit_textEdited(const QString &text);
    void on_digi5Edit_textEdited(const QString &text);
    void on_digi6Edit_textEdited(const QString &text);
    void on_digi7Edit_textEdited(const QString &text);
    void on_digi8Edit_textEdited(const QString &text);
    void on_digi9Edit_textEdited(const QString &text);
    void on_digi10Edit_textEdited(const QString &text);

private:
    Ui::DialogSetValueFilter *m_ui;
};
