#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Writer of single-sheet spreadsheet files in the Excel 2.x format (BIFF2): a
// flat run of little-endian records from BOF to EOF. Texts are written as
// their bytes (Windows-1251 in this program), at most 255 of them per field;
// longer texts are cut to 255 bytes so the one-byte length stays right.
//
// Results follow the format's old interface: 0 or -1 from xlsOpen; from the
// other operations nonzero on success, 0 on failure or when the writer is
// closed. The bytes go through a stdio buffer; `writeFailed` and the result
// of xlsClose tell whether the file is whole.

// Creates the output file; nullptr when it cannot be created. Tests replace
// the default to write into memory or into a device that fails.
using XlsFileOpener = std::function<std::FILE*(const std::string& path)>;

struct XlsWriter {
    std::FILE* file = nullptr; // the open output file; none while closed
    bool writeFailed = false;  // a write to the current file failed
    XlsFileOpener openFile;    // empty: write beside the path, then rename
    std::string tempPath;      // the file being written, renamed over...
    std::string targetPath;    // ...this one by xlsClose
    std::unique_ptr<char[]> buffer;

    XlsWriter() = default;
    XlsWriter(const XlsWriter&) = delete;
    XlsWriter& operator=(const XlsWriter&) = delete;
    ~XlsWriter(); // releases a file still open, without writing EOF
};

// Starts a file at `path` and writes BOF and the 24 number formats. The bytes
// go to a temporary file beside `path`, which xlsClose renames over it once
// whole; an existing file stays as it was until then. With `openFile` set,
// an existing file is deleted first (-1 when that fails, nothing else done)
// and the opener's file is written. Returns 0 also when the file cannot be
// created; the writer then stays closed. A file still open in the writer is
// released first, without EOF.
int32_t xlsOpen(XlsWriter& writer, const std::string& path);

// Writes EOF, closes the file and puts it in place: 1 when the whole file
// reached the disk, 0 when the writer was closed or anything failed. A failed EOF write leaves
// the file open; a failed close releases it all the same.
int32_t xlsClose(XlsWriter& writer);

// Releases the open file without writing EOF (after a failed xlsClose); a
// temporary file is removed, leaving the old file at the path.
void xlsRelease(XlsWriter& writer);

int32_t xlsSetCodePage(XlsWriter& writer, int32_t codePage);
int32_t xlsSetPrintGridlines(XlsWriter& writer, int32_t flag);

// Fonts are numbered 0 to 3 in the order they are added; `flags` bit 0 bold,
// 1 italic, 2 underlined, 3 struck out.
int32_t xlsAddFont(XlsWriter& writer, std::string_view name, int32_t sizePoints, int32_t flags);

// A text cell (LABEL). Row and column keep their low 16 bits; `format` is an
// index into the 24 formats, `fontBits` 0x00, 0x40, 0x80 or 0xC0 for fonts 0
// to 3. 1 when the record and a non-empty text were written; an empty text
// gives a complete record and 0.
int32_t xlsWriteText(XlsWriter& writer, std::string_view text, int32_t row, int32_t column,
                     int32_t format, int32_t alignment, int32_t protection, int32_t fontBits);
