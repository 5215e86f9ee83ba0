#include "SuffixTexts_p.h"

#include <new>

namespace {

constexpr int kLength = 4;

// Built once and never released: the texts' data must outlive every list that still holds
// one, whatever the order of destruction at exit.
struct Table
{
    QStaticStringData<kLength> data[SuffixTexts::kValues];
    QString texts[SuffixTexts::kValues];

    Table()
    {
        for (int value = 0; value < SuffixTexts::kValues; ++value) {
            int rest = value;
            qunicodechar digits[kLength + 1] = {};
            for (int i = kLength - 1; i >= 0; --i, rest /= 10)
                digits[i] = qunicodechar('0' + rest % 10);
            new (&data[value]) QStaticStringData<kLength>{
                Q_STATIC_STRING_DATA_HEADER_INITIALIZER(kLength),
                {digits[0], digits[1], digits[2], digits[3], 0}};
            texts[value] = QString(QStringDataPtr{data[value].data_ptr()});
        }
    }
};

} // namespace

const QString &SuffixTexts::at(int value)
{
    static const Table *const table = new Table;
    return table->texts[value];
}
