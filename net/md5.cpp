/*
 * Computes MD5 digests through OpenSSL's EVP interface and renders them as lower-case hex.
 * startMd5 gives an initialised context owned by a unique_ptr that frees it. Both entry points
 * feed bytes into that context, and finishHex finalises it and converts the result. md5Hex reports
 * any OpenSSL failure as the empty text; md5File reports it as nothing, and also fails when the
 * file cannot be opened or a read error occurs.
 */
#include "net/md5.h"

#include <array>
#include <cstdio>
#include <memory>

#include <openssl/evp.h>

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

DigestContext startMd5() {
    DigestContext context(EVP_MD_CTX_new());
    // A context that failed to initialise is dropped, so callers see null for both an allocation
    // failure and an init failure.
    if (context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1)
        context.reset();
    return context;
}

std::optional<std::string> finishHex(EVP_MD_CTX* context) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &size) != 1)
        return std::nullopt;
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * size_t{size});
    // Each byte becomes two digits, high nibble first: 0xa7 gives "a7".
    for (unsigned int i = 0; i < size; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0f];
    }
    return hex;
}

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::string md5Hex(std::string_view bytes) {
    DigestContext context = startMd5();
    if (!context || EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1)
        return {};
    // value_or turns a failed finalisation into the empty text.
    return finishHex(context.get()).value_or(std::string());
}

std::optional<std::string> md5File(const std::string& path) {
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    DigestContext context = startMd5();
    if (!context)
        return std::nullopt;
    std::array<char, 65536> buffer{};
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got > 0 && EVP_DigestUpdate(context.get(), buffer.data(), got) != 1)
            return std::nullopt;
        // A short read ends the loop, whether from end of file or an error; ferror below tells the
        // two apart. A file whose size is an exact multiple of 65536 takes one more read that
        // returns 0.
        if (got < buffer.size())
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return finishHex(context.get());
}
