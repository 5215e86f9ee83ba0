#pragma once

#include <core/engine/NumberBuildType.h>

#include <QDialog>

namespace Ui {
class DialogSetExtractMethod;
}

// "提取号码": numbers are extracted from files the user picks (the default) or from the
// clipboard.
class DialogSetExtractMethod : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSetExtractMethod(QWidget *parent = nullptr);
    ~DialogSetExtractMethod() override;

    // Free-text files, or the clipboard's text.
    NumberBuildType getBuildType() const;

private:
    Ui::DialogSetExtractMethod *m_ui;
};
