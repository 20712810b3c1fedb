#include "Core/Utilities/PathText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace path_text_tests {

using namespace nemora;

// Every name comes back as the same bytes; a well-formed one reads as
// itself, and names that differ only in ill-formed bytes read apart.
TEST(PathTextTest, BytesComeBackAsTheyWent) {
    const std::vector<std::string> names{
        "plain.txt",         "caf\xc3\xa9.txt",  "cafe\xcc\x81.txt", "caf\xe9.txt",      "caf\xe8.txt",
        "caf\xef\xbf\xbd.txt", "\xf0\x9f\x8e\x89", "x \xc3\xa9 \xff",   "\xc0\xaf",         "\xed\xb2\x80",
        "\xe2\x82",          "end \xf4\x90\x80\x80", std::string("\x80", 1), "a/\xfe/b",
    };
    std::set<QString> texts;
    for (const std::string& name : names) {
        const QString text = pathText(name);
        EXPECT_EQ(pathBytes(text), name) << name;
        texts.insert(text);
        const QByteArray bytes = QByteArray::fromStdString(name);
        if (QString::fromUtf8(bytes).toUtf8() == bytes) {
            EXPECT_EQ(text, QString::fromUtf8(bytes)) << name;
        }
    }
    EXPECT_EQ(texts.size(), names.size());
    // Text that did not come from a name converts as UTF-8.
    EXPECT_EQ(pathBytes(QStringLiteral("r\u00e9sum\u00e9 \U0001F389")), "r\xc3\xa9sum\xc3\xa9 \xf0\x9f\x8e\x89");
}

}  // namespace path_text_tests
