/*
 * Turns a replay's facts into a compact byte string and back. Numbers are written as seven-bit
 * groups, texts as a length followed by their bytes, and an eight-byte checksum closes the blob.
 * The checksum also covers the path, size and modification time passed in, so a blob read back
 * under a different file key fails to decode. Every catalogue column except the path is stored,
 * and decoding takes the path from its argument.
 */
#include "catalogue/factcodec.h"

#include <cstring>

namespace {

// Eight bytes a step: the checksum is taken over every entry at each start.
uint64_t checksum(uint64_t hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    auto mix = [&hash](uint64_t word) {
        hash = (hash ^ word) * 0x9e3779b97f4a7c15u;
        hash ^= hash >> 29;
    };
    for (; size >= 8; bytes += 8, size -= 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        mix(word);
    }
    uint64_t tail = size; // tells "ab" from "ab\0"
    for (size_t i = 0; i < size; ++i)
        tail |= uint64_t{bytes[i]} << (8 * (i + 1));
    mix(tail);
    return hash;
}

uint64_t blobChecksum(const char* payload, size_t size, const std::string& path, int64_t fileSize,
                      int64_t mtimeNs) {
    // Path, size and time go in before the payload, so the same facts checked against another
    // file, or a file whose size or time changed, give another sum.
    uint64_t hash = 0xcbf29ce484222325u;
    hash = checksum(hash, path.data(), path.size());
    hash = checksum(hash, &fileSize, sizeof fileSize);
    hash = checksum(hash, &mtimeNs, sizeof mtimeNs);
    return checksum(hash, payload, size);
}

// Low seven bits first, with the high bit set while more groups follow: 300 gives 0xAC then 0x02,
// and zero still writes one byte.
void putNumber(std::string& out, uint64_t value) {
    do {
        const auto low = static_cast<unsigned char>(value & 0x7f);
        value >>= 7;
        out.push_back(static_cast<char>(value ? low | 0x80 : low));
    } while (value);
}

void putText(std::string& out, const std::string& text) {
    putNumber(out, text.size());
    out.append(text);
}

// Negative values go through uint32_t, so -1 is written as 0xffffffff in five bytes rather than
// ten.
void putInt32(std::string& out, int32_t value) {
    putNumber(out, static_cast<uint32_t>(value));
}

struct Reader {
    const char* at;
    const char* end;
    bool ok = true;

    // Reads at most ten bytes. Running out of bytes, or a tenth byte that still has its high bit
    // set, clears ok and gives 0. The caller checks ok once, at the end.
    uint64_t number() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at == end) {
                ok = false;
                return 0;
            }
            const auto byte = static_cast<unsigned char>(*at++);
            value |= uint64_t{byte & 0x7fu} << shift;
            if (!(byte & 0x80))
                return value;
        }
        ok = false;
        return 0;
    }
    std::string text() {
        const uint64_t size = number();
        // A length larger than what is left of the payload fails before any bytes are copied.
        if (!ok || size > static_cast<uint64_t>(end - at)) {
            ok = false;
            return {};
        }
        std::string out(at, static_cast<size_t>(size));
        at += size;
        return out;
    }
    int32_t int32() {
        const uint64_t value = number();
        // Values wider than 32 bits fail, so only what putInt32 writes is accepted; the cast back
        // turns 0xffffffff into -1.
        if (value > 0xffffffffu)
            ok = false;
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
};

} // namespace

std::string encodeReplayFacts(const ReplayFacts& facts, const std::string& path, int64_t size,
                              int64_t mtimeNs) {
    std::string out;
    out.reserve(512);
    out.push_back(static_cast<char>(facts.kind));
    putInt32(out, facts.isWinner);
    putInt32(out, facts.shots);
    putInt32(out, facts.credits);
    putInt32(out, facts.repair);
    putText(out, facts.mapCode);
    putText(out, facts.battleTypeCode);
    putText(out, facts.nationCode);
    putText(out, facts.vehicleCode);
    // The path is the entry's key; column 32 is not stored twice.
    for (int column = 0; column < kCatalogueColumns; ++column) {
        if (column != ColFilePath)
            putText(out, facts.record.columns[static_cast<size_t>(column)]);
    }
    // The sum covers the bytes written so far and is appended after them, low byte first.
    const uint64_t sum = blobChecksum(out.data(), out.size(), path, size, mtimeNs);
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((sum >> (8 * i)) & 0xff));
    return out;
}

bool decodeReplayFacts(std::string_view blob, const std::string& path, int64_t size,
                       int64_t mtimeNs, ReplayFacts& facts) {
    // The blob needs at least the kind byte plus the eight checksum bytes.
    if (blob.size() < 9)
        return false;
    const size_t payload = blob.size() - 8;
    uint64_t stored = 0;
    for (int i = 0; i < 8; ++i)
        stored |= uint64_t{static_cast<unsigned char>(blob[payload + static_cast<size_t>(i)])}
                  << (8 * i);
    // The sum is checked before any field is parsed, so bytes this code did not write for this
    // path and key are rejected up front.
    if (stored != blobChecksum(blob.data(), payload, path, size, mtimeNs))
        return false;

    Reader in{blob.data(), blob.data() + payload};
    // The size test above leaves at least one payload byte for the kind.
    const auto kind = static_cast<unsigned char>(*in.at++);
    if (kind > static_cast<unsigned char>(ReplayKind::NotReplay))
        return false;
    facts.kind = static_cast<ReplayKind>(kind);
    facts.isWinner = in.int32();
    facts.shots = in.int32();
    facts.credits = in.int32();
    facts.repair = in.int32();
    facts.mapCode = in.text();
    facts.battleTypeCode = in.text();
    facts.nationCode = in.text();
    facts.vehicleCode = in.text();
    for (int column = 0; column < kCatalogueColumns; ++column) {
        if (column != ColFilePath)
            facts.record.columns[static_cast<size_t>(column)] = in.text();
    }
    // The path is not stored in the blob; it comes from the argument.
    facts.record.columns[ColFilePath] = path;
    // Fields are written into facts as they are read, so on false facts may hold part of a blob.
    // True needs every read in range and the payload used up exactly.
    return in.ok && in.at == in.end;
}
