/*
 * Rebuilds the spreadsheet records by hand so tests can compare the writer's output byte for byte.
 * Each record is a 16-bit id, then a 16-bit body length, both low byte first, then the body, and
 * the helpers compose bodies from these same pieces. RefusingDevice is a glibc fopencookie stream
 * whose callbacks keep accepted bytes in the object, so a test can fail chosen writes or the close
 * and then read back what got through.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "tests/tempfolder.h"

// Expected spreadsheet bytes built independently of the writer, a temporary
// folder, and a device that refuses writes, for the writer and export tests.
namespace xlstest {

// Only the low 16 bits survive, so 0x10002 becomes the bytes 02 00.
inline std::string u16(uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline std::string record(uint16_t id, std::string_view body) {
    return u16(id) + u16(static_cast<uint32_t>(body.size())) + std::string(body);
}

// The length is a single byte, so a text over 255 bytes would wrap; callers hand in texts already
// cut to 255.
inline std::string withLength(std::string_view text) {
    return std::string(1, static_cast<char>(text.size())) + std::string(text);
}

// BOF, FORMATCOUNT 23 and the 24 number formats.
inline std::string headBytes() {
    static const char* const formats[] = {
        "General",
        "0",
        "0.00",
        "#,##0",
        "#,##0.00",
        R"(#,##0\ "$";\-#,##0\ "$")",
        R"(#,##0\ "$";[Red]\-#,##0\ "$")",
        R"(#,##0.00\ "$";\-#,##0.00\ "$")",
        R"(#,##0.00\ "$";[Red]\-#,##0.00\ "$")",
        "0%",
        "0.00%",
        "0.00E+00",
        "yyyy-mm-dd",
        R"(dd/\ mmm\ yy)",
        R"(dd/\ mmm)",
        R"(mmm\ yy)",
        R"(h:mm\ AM/PM)",
        R"(h:mm:ss\ AM/PM)",
        "hh:mm",
        "hh:mm:ss",
        R"(dd/mm/yy\ hh:mm)",
        "##0.0E+0",
        "mm:ss",
        "@",
    };
    std::string bytes = record(0x0009, u16(0x0002) + u16(0x000A)) + record(0x001F, u16(23));
    for (const char* format : formats)
        bytes += record(0x001E, withLength(format));
    return bytes;
}

inline std::string eofBytes() {
    return record(0x000A, "");
}

// Takes the height already in twips; the tests pass points times 20, so 10 pt is 200.
inline std::string fontBytes(std::string_view name, uint32_t twips, uint32_t flags) {
    return record(0x0031, u16(twips) + u16(flags) + withLength(name));
}

inline std::string labelBytes(uint32_t row, uint32_t column, std::string_view attributes,
                              std::string_view text) {
    return record(0x0004, u16(row) + u16(column) + std::string(attributes) + withLength(text));
}

// An unbuffered output that keeps what it accepts and refuses, whole, every
// write past `limit` bytes and the write numbered `refusedWrite` (from 0).
struct RefusingDevice {
    // Counts all accepted bytes together; SIZE_MAX leaves writes unlimited.
    size_t limit = SIZE_MAX;
    // -1 matches no write, since write numbers start at 0.
    int refusedWrite = -1;
    bool failClose = false;
    std::string accepted;
    int writes = 0;
    bool closed = false;

    std::FILE* open() {
        cookie_io_functions_t io{};
        io.write = &RefusingDevice::write;
        io.close = &RefusingDevice::close;
        // The stream stores `this`, so the device must outlive the FILE.
        std::FILE* file = ::fopencookie(this, "w", io);
        if (file != nullptr)
            std::setvbuf(file, nullptr, _IONBF, 0);
        return file;
    }

private:
    static ssize_t write(void* cookie, const char* data, size_t size) {
        auto* device = static_cast<RefusingDevice*>(cookie);
        // Refused writes take a number too, so refusedWrite counts every attempt.
        const int number = device->writes++;
        // A write that would cross the limit is refused whole, and none of its bytes are kept.
        if (number == device->refusedWrite || device->accepted.size() + size > device->limit)
            return 0; // a cookie reports an error as 0 bytes written
        device->accepted.append(data, size);
        return static_cast<ssize_t>(size);
    }
    static int close(void* cookie) {
        auto* device = static_cast<RefusingDevice*>(cookie);
        // This is set even when the close fails, so a test can see that fclose reached the device.
        device->closed = true;
        return device->failClose ? -1 : 0;
    }
};

} // namespace xlstest
