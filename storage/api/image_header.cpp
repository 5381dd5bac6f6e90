// The generic image header and its flash map read, appended, printed and
// validated, and the POSIX cksum of a byte range of a file.
#include "tidecore/image_header.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

namespace {

// What a failing step prints.
struct StepTexts {
    const char* open;
    const char* seek;
    const char* transfer;  // read or write
    const char* close;
};
constexpr StepTexts kHeaderTexts{"ImgHeader open", "ImgHeader Seek", "ImgHeader read", "ImgHeader close"};
constexpr StepTexts kHeaderWriteTexts{"ImgHeader open", "ImgHeader Seek", "ImgHeader write", "ImgHeader close"};
constexpr StepTexts kMapReadTexts{"ih_ReadFlashMapHeader open", "ih_ReadFlashMapHeader Seek",
                                  "ih_ReadFlashMapHeader read", "ih_ReadFlashMapHeader close"};
constexpr StepTexts kMapWriteTexts{"ih_WriteFlashMapHeader open", "ih_WriteFlashMapHeader Seek",
                                   "ih_WriteFlashMapHeader write", "ih_WriteFlashMapHeader close"};

bool wholeIo(int fd, void* data, size_t length, bool writing) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = writing ? ::write(fd, static_cast<const char*>(data) + done, length - done)
                            : ::read(fd, static_cast<char*>(data) + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;  // the file ended first
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

uint32_t readAt(const char* path, uint32_t offset, void* out, size_t length, const StepTexts& texts) {
    if (!path || !out) return IH_OPEN_FAILED;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(texts.open);
        return IH_OPEN_FAILED;
    }
    uint32_t rc = IH_OK;
    if (::lseek(fd, offset, SEEK_SET) < 0) {
        std::perror(texts.seek);
        rc = IH_READ_FAILED;
    } else if (!wholeIo(fd, out, length, false)) {
        std::perror(texts.transfer);
        rc = IH_READ_FAILED;
    }
    if (::close(fd) != 0 && rc == IH_OK) {
        std::perror(texts.close);
        rc = IH_CLOSE_FAILED;
    }
    return rc;
}

uint32_t append(const char* path, const void* data, size_t length, const StepTexts& texts) {
    if (!path || !data) return IH_OPEN_FAILED;
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(texts.open);
        return IH_OPEN_FAILED;
    }
    uint32_t rc = IH_OK;
    if (!wholeIo(fd, const_cast<void*>(data), length, true)) {
        std::perror(texts.transfer);
        rc = IH_WRITE_FAILED;
    }
    if (::close(fd) != 0 && rc == IH_OK) {
        std::perror(texts.close);
        rc = IH_CLOSE_FAILED;
    }
    return rc;
}

constexpr char kRule[] =
    "--------------------------------------------------------------------------------";
static_assert(sizeof kRule == 81);
void rule() { std::printf("%s\n", kRule); }

// The POSIX cksum CRC: polynomial 0x04C11DB7, most significant bit first.
constexpr std::array<uint32_t, 256> kCksumTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int b = 0; b < 8; ++b) c = c & 0x80000000u ? c << 1 ^ 0x04C11DB7u : c << 1;
        t[i] = c;
    }
    return t;
}();

uint32_t cksumByte(uint32_t crc, uint8_t byte) { return crc << 8 ^ kCksumTable[(crc >> 24 ^ byte) & 0xFF]; }

}  // namespace

extern "C" {

uint32_t ih_ReadImgHeader(const char* path, ImgHeader* header, uint32_t offset) {
    return readAt(path, offset, header, sizeof *header, kHeaderTexts);
}

uint32_t ih_ReadFlashMapHeader(const char* path, const ImgHeader* header, FlashMapHeader* map) {
    if (!header) return IH_READ_FAILED;
    return readAt(path, header->ih_u32FlashMapHeaderOffset, map, sizeof *map, kMapReadTexts);
}

uint32_t ih_WriteImgHeader(const char* path, const ImgHeader* header) {
    return append(path, header, sizeof *header, kHeaderWriteTexts);
}

uint32_t ih_WriteFlashMapHeader(const char* path, const FlashMapHeader* map) {
    return append(path, map, sizeof *map, kMapWriteTexts);
}

void ih_PrintImgHeader(const ImgHeader* h) {
    if (!h) return;
    rule();
    std::printf("Image Header @ %p\n", static_cast<const void*>(h));
    std::printf("  HeaderVersion = 0x%x\n", h->ih_u32HeaderVersion);
    std::printf("  CvxSignature = 0x%x\n", h->ih_u32CvxSignature);
    uint32_t words[4];
    std::copy_n(h->ih_au8Checksum, sizeof words, reinterpret_cast<uint8_t*>(words));
    if (h->ih_u8CheckSumType == 1) std::printf("  Posix 2 Checksum = %x\n", words[0]);
    if (h->ih_u8CheckSumType == 2) std::printf("  Md5sum = %x %x %x %x\n", words[0], words[1], words[2], words[3]);
    std::printf("  Image Size = %d (0x%x)\n", static_cast<int>(h->ih_u32ImageSize), h->ih_u32ImageSize);
    std::printf("  Offset = %d (0x%x)\n", static_cast<int>(h->ih_u32Offset), h->ih_u32Offset);
    std::printf("  Product Type = 0x%x\n", h->ih_u32ProductType);
    std::printf("  OEM Code = 0x%x\n", h->ih_u32OemCode);
    std::printf("  NumImages = 0x%hx\n", h->ih_u16NumImages);
    std::printf("  FlashType = 0x%hx\n", h->ih_u16FlashType);
    std::printf("  CvxString = %.64s\n", h->ih_achCvxString);
    std::printf("  Major = 0x%hhx\n", h->ih_u8Major);
    std::printf("  Minor = 0x%hhx\n", h->ih_u8Minor);
    std::printf("  Build Num = 0x%hhx\n", h->ih_u8BuildNum);
    std::printf("  Build Month = %hhd\n", static_cast<signed char>(h->ih_u8BuildMonth));
    std::printf("  Build Date = %hhd\n", static_cast<signed char>(h->ih_u8BuildDay));
    std::printf("  Build Year = 20%02hhd\n", static_cast<signed char>(h->ih_u8BuildYear));
    std::printf("  CheckSum Type = 0x%hhx\n", h->ih_u8CheckSumType);
    std::printf("  Compression Format = 0x%hhx\n", h->ih_u8CompressionFormat);
    std::printf("  Flash Map Header Length = 0x%x\n", h->ih_u32FlashMapHeaderLength);
    std::printf("  Flash Map Header Offset = 0x%x\n", h->ih_u32FlashMapHeaderOffset);
    rule();
}

void ih_PrintFlashMapHeader(const FlashMapHeader* map) {
    if (!map) return;
    rule();
    std::printf("Flash Partition Count = %d\n", static_cast<int>(map->fmh_u32PartitionCount));
    const uint32_t n = std::min(map->fmh_u32PartitionCount, FLASH_MAP_MAX_PARTITIONS);  // never past the map
    for (uint32_t i = 0; i < n; ++i) {
        const FlashPartition& p = map->fmh_aPartitions[i];
        std::printf("[%d] Name = %.16s, Type = %hd, Address = 0x%x, Length = 0x%x, BlockNum = %hhd, Copy = %hhd\n",
                    static_cast<int>(i), p.fp_achName, static_cast<short>(p.fp_u16Type), p.fp_u32Address,
                    p.fp_u32Length, static_cast<signed char>(p.fp_u8BlockNum), static_cast<signed char>(p.fp_u8Copy));
    }
    rule();
}

int ih_ValidateCheckSumType(uint32_t value) { return value >= 1 && value <= 2; }
int ih_ValidateCompressionFormat(uint32_t value) { return value >= 1 && value <= 5; }
int ih_ValidateFlashType(uint32_t value) { return value >= 1 && value <= 30; }
// Type 6 is valid as well: the flash check of a generic header accepts it.
int ih_ValidateProductType(uint32_t value) {
    return (value >= 3 && value <= 6) || value == 1 || value == 128 || value == 129;
}
int ih_ValidateCvxSignature(uint32_t value) { return value == IH_CVX_SIGNATURE; }

uint32_t cksum32(const char* path, uint32_t offset, uint32_t length) {
    const int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0) {
        std::fprintf(stderr, "Failed to open %s.\n", path ? path : "(null)");
        return 0;
    }
    if (::lseek(fd, offset, SEEK_SET) < 0) {
        std::fprintf(stderr, "Failed to seek %s.\n", path);
        ::close(fd);
        return 0;
    }
    uint32_t crc = 0;
    uint64_t counted = 0;
    std::array<uint8_t, 8192> block;
    for (uint32_t left = length; left > 0;) {
        const ssize_t n = ::read(fd, block.data(), std::min<size_t>(left, block.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) crc = cksumByte(crc, block[static_cast<size_t>(i)]);
        counted += static_cast<uint64_t>(n);
        left -= static_cast<uint32_t>(n);
    }
    ::close(fd);
    for (; counted != 0; counted >>= 8) crc = cksumByte(crc, static_cast<uint8_t>(counted));
    return ~crc;
}

}  // extern "C"
