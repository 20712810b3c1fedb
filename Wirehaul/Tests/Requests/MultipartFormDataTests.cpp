/*
 * Compares encoded multipart forms with text written out by hand, which works because each form is
 * given a fixed boundary. Parts come out in the order they were appended, followed by the closing
 * boundary. The last test covers characters in names that would otherwise end a header early.
 */
#include <wirehaul/Requests/MultipartFormData.h>

#include <gtest/gtest.h>

namespace multipart_form_data_tests {

using wirehaul::MultipartFormData;

TEST(WirehaulMultipartFormDataTest, EmptyBodyIsTheClosingBoundaryAlone) {
    MultipartFormData form("XYZ");
    EXPECT_EQ(form.encode(), "--XYZ--\r\n");
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=XYZ");
}

TEST(WirehaulMultipartFormDataTest, TextAndFilePartsAreByteExactInOrder) {
    MultipartFormData form("XYZ");
    form.append("hello", "title");
    // The length is given because the first byte is NUL. The ten bytes also hold a line break and
    // the boundary text, and all of them have to come through unchanged.
    const std::string binary("\x00\xff\r\n--XYZ\x01", 10);
    form.append(binary, "upload", "a b.bin", "application/octet-stream");
    form.append("", "empty");

    const std::string expected = std::string("--XYZ\r\n") +
                                 "Content-Disposition: form-data; name=\"title\"\r\n"
                                 "\r\n"
                                 "hello\r\n"
                                 "--XYZ\r\n"
                                 "Content-Disposition: form-data; name=\"upload\"; filename=\"a b.bin\"\r\n"
                                 "Content-Type: application/octet-stream\r\n"
                                 "\r\n" +
                                 binary +
                                 "\r\n"
                                 "--XYZ\r\n"
                                 "Content-Disposition: form-data; name=\"empty\"\r\n"
                                 "\r\n"
                                 "\r\n"
                                 "--XYZ--\r\n";
    EXPECT_EQ(form.encode(), expected);
}

TEST(WirehaulMultipartFormDataTest, QuotesAndLineBreaksInNamesCannotForgeHeaders) {
    MultipartFormData form("B");
    form.append("v", "a\"b");
    form.append("data", "f", "evil\"\r\nContent-Type: text/html\r\n\r\nx.txt", "text/plain");
    const std::string body = form.encode();
    // A quote becomes %22, a carriage return %0D and a line feed %0A, which keeps the whole name
    // inside one quoted header value.
    EXPECT_NE(body.find("name=\"a%22b\""), std::string::npos);
    EXPECT_NE(body.find("filename=\"evil%22%0D%0AContent-Type: text/html%0D%0A%0D%0Ax.txt\""), std::string::npos);
    // The search includes the line break because the words themselves still occur inside the file
    // name, where %0D follows them.
    EXPECT_EQ(body.find("Content-Type: text/html\r\n"), std::string::npos);
    // Non-ASCII names go through unchanged.
    MultipartFormData utf("B");
    utf.append("v", "n\xC3\xA4me");
    EXPECT_NE(utf.encode().find("name=\"n\xC3\xA4me\""), std::string::npos);
}

}  // namespace multipart_form_data_tests
