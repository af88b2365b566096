#include "xls/xlswriter.h"

#include <algorithm>
#include <cstddef>

#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"

namespace {

constexpr uint16_t kBof = 0x0009;
constexpr uint16_t kFormatCount = 0x001F;
constexpr uint16_t kFormat = 0x001E;
constexpr uint16_t kCodePage = 0x0042;
constexpr uint16_t kPrintGridlines = 0x002B;
constexpr uint16_t kFont = 0x0031;
constexpr uint16_t kLabel = 0x0004;
constexpr uint16_t kEof = 0x000A;

constexpr size_t kMaxText = 255;
constexpr size_t kBufferSize = size_t{64} * 1024;

// The number formats a cell's format index refers to. FORMATCOUNT says 23
// although 24 follow; readers of the format expect exactly this.
constexpr uint16_t kDeclaredFormatCount = 23;
const char* const kFormats[] = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "#,##0\\ \"$\";\\-#,##0\\ \"$\"",
    "#,##0\\ \"$\";[Red]\\-#,##0\\ \"$\"",
    "#,##0.00\\ \"$\";\\-#,##0.00\\ \"$\"",
    "#,##0.00\\ \"$\";[Red]\\-#,##0.00\\ \"$\"",
    "0%",
    "0.00%",
    "0.00E+00",
    "yyyy-mm-dd",
    "dd/\\ mmm\\ yy",
    "dd/\\ mmm",
    "mmm\\ yy",
    "h:mm\\ AM/PM",
    "h:mm:ss\\ AM/PM",
    "hh:mm",
    "hh:mm:ss",
    "dd/mm/yy\\ hh:mm",
    "##0.0E+0",
    "mm:ss",
    "@",
};

// The fixed part of one record: header, body fields, and for text records the
// length byte.
class RecordBytes {
public:
    RecordBytes(uint16_t id, size_t bodyLength) {
        u16(id);
        u16(static_cast<uint16_t>(bodyLength));
    }
    void u8(uint32_t value) { m_bytes[m_size++] = static_cast<unsigned char>(value & 0xFF); }
    void u16(uint32_t value) {
        u8(value);
        u8(value >> 8);
    }
    const unsigned char* data() const { return m_bytes; }
    size_t size() const { return m_size; }

private:
    unsigned char m_bytes[16] = {};
    size_t m_size = 0;
};

bool put(XlsWriter& writer, const void* data, size_t size) {
    if (std::fwrite(data, 1, size, writer.file) == size)
        return true;
    writer.writeFailed = true;
    return false;
}

// A record without text in one write: its length, or 0 when the write failed.
int32_t writeRecord(XlsWriter& writer, const RecordBytes& bytes) {
    return put(writer, bytes.data(), bytes.size()) ? static_cast<int32_t>(bytes.size()) : 0;
}

std::string_view fieldText(std::string_view text) {
    return text.substr(0, kMaxText);
}

// A text record in two writes: the fixed part with the length byte, then the
// text. Returns the text's byte count, 0 when a write failed or the text is
// empty (the record on disk is complete then).
int32_t writeTextRecord(XlsWriter& writer, RecordBytes bytes, std::string_view text) {
    bytes.u8(static_cast<uint32_t>(text.size()));
    if (!put(writer, bytes.data(), bytes.size()))
        return 0;
    if (text.empty() || !put(writer, text.data(), text.size()))
        return 0;
    return static_cast<int32_t>(text.size());
}

int32_t writeFormat(XlsWriter& writer, std::string_view format) {
    const std::string_view text = fieldText(format);
    return writeTextRecord(writer, RecordBytes(kFormat, text.size() + 1), text);
}

bool writeHead(XlsWriter& writer) {
    RecordBytes bof(kBof, 4);
    bof.u16(0x0002); // version
    bof.u16(0x000A); // document type
    if (writeRecord(writer, bof) == 0)
        return false;
    RecordBytes count(kFormatCount, 2);
    count.u16(kDeclaredFormatCount);
    if (writeRecord(writer, count) == 0)
        return false;
    for (const char* format : kFormats) {
        if (writeFormat(writer, format) == 0)
            return false;
    }
    return true;
}

bool isDirectory(const struct stat& status) {
    return S_ISDIR(status.st_mode);
}

// What a file created with fopen would get.
mode_t newFileMode() {
    // umask can only be read by setting it; no other thread creates files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The sheet goes to a temporary file beside `path`, renamed over it by
// xlsClose only when it was written whole: a failed export leaves the old file.
std::FILE* createTempFile(XlsWriter& writer, const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && isDirectory(status))
        return nullptr;
    std::string temp;
    const int fd = createTempBeside(path, temp);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(temp.c_str());
        return nullptr;
    }
    if (!writer.buffer)
        writer.buffer.reset(new char[kBufferSize]);
    std::setvbuf(file, writer.buffer.get(), _IOFBF, kBufferSize);
    writer.tempPath = std::move(temp);
    writer.targetPath = path;
    return file;
}

} // namespace

XlsWriter::~XlsWriter() {
    xlsRelease(*this);
}

int32_t xlsOpen(XlsWriter& writer, const std::string& path) {
    xlsRelease(writer);
    writer.writeFailed = false;
    if (writer.openFile) {
        struct stat status;
        if (::lstat(path.c_str(), &status) == 0 && !isDirectory(status)) {
            if (::unlink(path.c_str()) != 0)
                return -1;
        }
        writer.file = writer.openFile(path);
    } else {
        writer.file = createTempFile(writer, path);
    }
    if (writer.file == nullptr)
        return 0;
    writeHead(writer);
    return 0;
}

int32_t xlsClose(XlsWriter& writer) {
    if (writer.file == nullptr)
        return 0;
    if (writeRecord(writer, RecordBytes(kEof, 0)) == 0)
        return 0;
    bool whole = !writer.writeFailed && std::fflush(writer.file) == 0 &&
                 std::ferror(writer.file) == 0 &&
                 (writer.tempPath.empty() || ::fsync(::fileno(writer.file)) == 0);
    // stdio releases the stream even when its last flush fails.
    if (std::fclose(writer.file) != 0)
        whole = false;
    writer.file = nullptr;
    if (!writer.tempPath.empty()) {
        if (whole)
            whole = renameOverTarget(writer.tempPath, writer.targetPath, newFileMode());
        else
            ::unlink(writer.tempPath.c_str());
        writer.tempPath.clear();
        writer.targetPath.clear();
    }
    return whole ? 1 : 0;
}

void xlsRelease(XlsWriter& writer) {
    if (writer.file == nullptr)
        return;
    std::fclose(writer.file);
    writer.file = nullptr;
    if (!writer.tempPath.empty())
        ::unlink(writer.tempPath.c_str());
    writer.tempPath.clear();
    writer.targetPath.clear();
}

int32_t xlsSetCodePage(XlsWriter& writer, int32_t codePage) {
    if (writer.file == nullptr)
        return 0;
    RecordBytes bytes(kCodePage, 2);
    bytes.u16(static_cast<uint32_t>(codePage));
    return writeRecord(writer, bytes);
}

int32_t xlsSetPrintGridlines(XlsWriter& writer, int32_t flag) {
    if (writer.file == nullptr)
        return 0;
    RecordBytes bytes(kPrintGridlines, 2);
    bytes.u16(flag != 0 ? 1 : 0);
    return writeRecord(writer, bytes);
}

int32_t xlsAddFont(XlsWriter& writer, std::string_view name, int32_t sizePoints, int32_t flags) {
    if (writer.file == nullptr)
        return 0;
    const std::string_view text = fieldText(name);
    RecordBytes bytes(kFont, text.size() + 5);
    bytes.u16(static_cast<uint32_t>(sizePoints) * 20u); // twips
    bytes.u16(static_cast<uint32_t>(flags) & 0xFF);
    return writeTextRecord(writer, bytes, text);
}

int32_t xlsWriteText(XlsWriter& writer, std::string_view text, int32_t row, int32_t column,
                     int32_t format, int32_t alignment, int32_t protection, int32_t fontBits) {
    if (writer.file == nullptr)
        return 0;
    const std::string_view cell = fieldText(text);
    RecordBytes bytes(kLabel, cell.size() + 8);
    bytes.u16(static_cast<uint32_t>(row));
    bytes.u16(static_cast<uint32_t>(column));
    bytes.u8(static_cast<uint32_t>(protection));
    bytes.u8(static_cast<uint32_t>(format | fontBits));
    bytes.u8(static_cast<uint32_t>(alignment));
    return writeTextRecord(writer, bytes, cell) != 0 ? 1 : 0;
}
