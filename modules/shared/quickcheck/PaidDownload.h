#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vorn {
class VornLink2;
}

namespace quickcheck {

// The steps the real-number services' paid result downloads share: the service check that
// admits (and bills) a download before its file is asked for, and the test of the file's reply.
// Each refusal shows the service's own text in a critical box.
class PaidDownload
{
public:
    // Asks whether `service` with `arguments` may run for the user of `userHash`. `stillWanted`
    // is asked once the answer is back: the page may have gone, or the user signed off or on
    // anew, meanwhile; then nothing is shown. True when the download may go on.
    static bool admitted(QWidget *page, vorn::VornLink2 &client, const QString &service,
                         const QString &arguments, const QString &userHash,
                         const std::function<bool()> &stillWanted);

    // True when a file reply carries its file (return code 1); otherwise its text is shown.
    template <class Reply>
    static bool received(QWidget *page, const Reply &reply)
    {
        if (reply.getRtnCode() == 1)
            return true;
        refuse(page, reply.getRtnMemo());
        return false;
    }

private:
    static void refuse(QWidget *page, const QString &text);
};

} // namespace quickcheck
