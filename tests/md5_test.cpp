/*
 * Checks md5Hex on known strings and on raw bytes that include a zero byte, and checks md5File
 * against the in-memory digest for large, empty, missing and folder paths.
 */
#include "net/md5.h"

#include <gtest/gtest.h>

#include "tests/tempfolder.h"

namespace {

TEST(Md5, Rfc1321TestSuite) {
    const struct {
        const char* input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Each input is taken as a C string, and its digest must match the expected lowercase hex.
    for (const auto& c : cases)
        EXPECT_EQ(md5Hex(c.input), c.digest) << c.input;
    // Bytes, not C strings: a 0 byte and high bytes count.
    EXPECT_EQ(md5Hex(std::string_view("\0\xff", 2)), "d07d34efac6328007ad67c7e0a985e00");
}

TEST(Md5, FileDigestMatchesMemoryDigest) {
    TempFolder folder;
    // Larger than one read buffer, with every byte value.
    std::string bytes;
    // Because 7 is odd, i * 7 + 3 modulo 256 runs through all 256 byte values in each run of 256
    // bytes.
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>((i * 7 + 3) % 256);
    writeBytes(folder.file("big.krvreplay"), bytes);
    writeBytes(folder.file("empty.krvreplay"), "");

    EXPECT_EQ(md5File(folder.file("big.krvreplay")), md5Hex(bytes));
    EXPECT_EQ(md5File(folder.file("empty.krvreplay")), "d41d8cd98f00b204e9800998ecf8427e");
    // A missing file gives no value at all, not the digest of empty input.
    EXPECT_EQ(md5File(folder.file("missing.krvreplay")), std::nullopt);
    EXPECT_EQ(md5File(folder.path()), std::nullopt); // a folder is not a file
}

} // namespace
