#pragma once

#include <QDialog>

namespace Ui {
class DialogSetExportRegionType;
}

// "按照区域导出": the export by region groups by province (the default) or by city.
class DialogSetExportRegionType : public QDialog
{
    Q_OBJECT

public:
    explicit DialogSetExportRegionType(QWidget *parent = nullptr);
    ~DialogSetExportRegionType() override;

    bool isCity() const;

private:
    Ui::DialogSetExportRegionType *m_ui;
};
