// The scan index is a file in the working folder that anything may have
// damaged: a crash, a full disk, another program. Whatever its bytes, a scan
// through it must give exactly the rows a full scan gives.
//
// The input patches a real index made at start-up: a first byte choosing
// whether to cut the file, then records of a two-byte offset, a length byte
// and that many bytes written there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/keyfile.h"
#include "catalogue/scanindex.h"
#include "cli/demo.h"

namespace {

struct World {
    std::string root;
    std::string folder;
    std::string indexPath;
    std::string index; // the bytes of an index that serves the folder whole
    std::vector<ReplaySummary> want;
    KeyFileCache cache;
    ReplayContext context;
};

World& world() {
    static World w;
    return w;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool sameRows(const std::vector<ReplaySummary>& a, const std::vector<ReplaySummary>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].record.columns != b[i].record.columns)
            return false;
    }
    return true;
}

void removeIndex(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        ::unlink((path + suffix).c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    World& w = world();
    std::string pattern = (std::filesystem::temp_directory_path() / "vv-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    w.root = pattern + "/";
    w.folder = w.root + "replays/";
    w.indexPath = w.root + kScanIndexFile;
    if (!writeDemoFolder(w.folder, 12, 11).ok)
        std::abort();
    // Old enough for the index to keep them.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(w.folder)) {
        timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
        utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
    }
    w.context.languagePath = w.root + "none.lng";
    w.context.settingsPath = w.root + "Settings.ini";
    w.context.cache = &w.cache;
    w.want = scanCatalogue(w.folder, w.context, nullptr);
    {
        ScanIndex index;
        if (!openScanIndex(index, w.indexPath))
            std::abort();
        scanCatalogueIndexed(w.folder, index, w.context, nullptr);
    }
    w.index = readFile(w.indexPath);
    if (w.index.empty())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = world();
    std::string bytes = w.index;
    if (size > 0 && (data[0] & 1))
        bytes.resize((size_t{data[0]} << 5) % (bytes.size() + 1));
    size_t at = 1;
    while (at + 3 <= size) {
        const size_t offset = (size_t{data[at]} << 8 | data[at + 1]) % (bytes.size() + 1);
        const size_t length = data[at + 2];
        at += 3;
        for (size_t i = 0; i < length && at < size; ++i, ++at) {
            if (offset + i < bytes.size())
                bytes[offset + i] = static_cast<char>(data[at]);
        }
    }
    removeIndex(w.indexPath);
    writeFile(w.indexPath, bytes);

    for (int start = 0; start < 2; ++start) {
        ScanIndex index;
        openScanIndex(index, w.indexPath);
        if (!sameRows(scanCatalogueIndexed(w.folder, index, w.context, nullptr), w.want))
            std::abort();
    }
    return 0;
}
