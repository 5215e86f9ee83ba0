#include "UploadNotice.h"

#include <shared/common/BesideMessage.h>

namespace checktabs {

UploadNotice::UploadNotice(QWidget *page)
    : QObject(page)
    , m_page(page)
{
}

void UploadNotice::tell()
{
    if (m_shown)
        return;
    m_shown = BesideMessage::show(m_page->window(), QMessageBox::Warning, QStringLiteral("提示"),
                                  QStringLiteral("文件已上传，但上传记录未能保存，将在下次同步时补全！"));
}

} // namespace checktabs
