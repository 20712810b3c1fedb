#include "Features/Sidebar/SidebarCollation.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <algorithm>
#include <numeric>

namespace nemora {

std::vector<int> SidebarCollation::ranks(const std::vector<QString>& texts) {
    std::vector<int> result(texts.size(), 0);
    if (texts.empty()) return result;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Qt's keys for the C locale are the texts as they are, whatever the
    // case setting; folding first keeps that locale case-insensitive too.
    const bool plain = collator.locale().language() == QLocale::C;
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const QString& text : texts) keys.push_back(collator.sortKey(plain ? text.toCaseFolded() : text));
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    int rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0) ++rank;
        result[order[i]] = rank;
    }
    return result;
}

}  // namespace nemora
