/*
 * Builds zip archives through libzip, encrypted when a password is given, and checks them by
 * reading them back. writeZip assembles the archive in a memory source, closes it there, then
 * copies the finished bytes into a newly created file. verifyZip opens an archive from disk and
 * compares its single entry with the expected bytes, so a caller can keep the original until the
 * copy is proven. Both return an empty string for success and a reason for failure.
 */
#include "platform/logwriter/zip_archive.h"

#include "platform/errno_text.h"
#include "platform/files/fd_io.h"

#include <zip.h>

#include <fcntl.h>

#include <unistd.h>

#include <memory>

namespace platform::logwriter {
namespace {

// zip_open gives only a code, as there is no archive handle to ask for the text. The text belongs
// to the error object, so it is copied before zip_error_fini.
std::string openError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// zip_discard drops an archive without writing it, which is what an early return needs. A
// successful zip_close has already freed the handle, so writeZip must release it then.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

}  // namespace

std::string writeZip(const std::string& archive, const std::vector<ZipEntry>& entries, const std::string& password) {
    ::unlink(archive.c_str());
    if (entries.empty()) return "";  // libzip writes no file for an empty archive
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!memory) {
        std::string why = archive + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return why;
    }
    Archive z(zip_open_from_source(memory, ZIP_TRUNCATE, &error));
    if (!z) {
        std::string why = archive + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(memory);
        return why;
    }
    zip_error_fini(&error);
    // The archive owns one reference to the source; without a second, closing it would free the
    // finished bytes. The guard below gives that second one back on every return.
    zip_source_keep(memory);  // the bytes are read from it after the close
    std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> keep(memory, zip_source_free);
    for (const ZipEntry& e : entries) {
        zip_source_t* source = e.sourcePath.empty() ? zip_source_buffer(z.get(), e.data.data(), e.data.size(), 0)
                                                    : zip_source_file(z.get(), e.sourcePath.c_str(), 0, -1);
        if (!source) return e.name + ": " + zip_strerror(z.get());
        zip_int64_t index = zip_file_add(z.get(), e.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so a refused one is freed
            // here.
            zip_source_free(source);
            return e.name + ": " + zip_strerror(z.get());
        }
        if (!password.empty() &&
            zip_file_set_encryption(z.get(), static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, password.c_str()) != 0)
            return e.name + ": " + zip_strerror(z.get());
    }
    // Entry bytes and source files are read during this call, not when added, so they must stay
    // valid until it ends. On failure the handle stays open and is discarded on return.
    if (zip_close(z.get()) != 0) return archive + ": " + zip_strerror(z.get());
    z.release();

    std::string bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(memory, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(memory) != 0)
        return archive + ": the archive cannot be read back from memory";
    bytes.resize(static_cast<std::size_t>(st.size));
    const zip_int64_t got = zip_source_read(memory, bytes.data(), st.size);
    zip_source_close(memory);
    if (got != static_cast<zip_int64_t>(st.size)) return archive + ": the archive cannot be read back from memory";

    // O_EXCL makes the open fail if something has taken the name since the unlink, rather than
    // write into it.
    int fd = ::open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errnoText(archive);
    bool ok = writeAll(fd, bytes);
    int err = errno;
    ok = (::close(fd) == 0) && ok;
    if (ok) return "";
    ::unlink(archive.c_str());
    return errnoText(archive, err);
}

std::string verifyZip(const std::string& archive, std::string_view name, std::string_view expected,
                      const std::string& password) {
    int code = 0;
    Archive z(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!z) return archive + ": " + openError(code);
    if (zip_get_num_entries(z.get(), 0) != 1) return archive + ": unexpected entries";
    zip_stat_t st;
    if (zip_stat_index(z.get(), 0, 0, &st) != 0 || name != st.name || st.size != expected.size())
        return archive + ": entry does not match";
    zip_file_t* f = zip_fopen_index_encrypted(z.get(), 0, 0, password.empty() ? nullptr : password.c_str());
    if (!f) return archive + ": " + zip_strerror(z.get());
    std::string back(expected.size(), '\0');
    zip_int64_t n = zip_fread(f, back.data(), back.size());
    char extra;
    // For 5 expected bytes the first read must give 5 and this one 0; a longer entry or a read
    // error fails the check.
    bool atEnd = zip_fread(f, &extra, 1) == 0;
    zip_fclose(f);
    if (n != static_cast<zip_int64_t>(expected.size()) || !atEnd || back != expected)
        return archive + ": content does not match";
    return "";
}

}  // namespace platform::logwriter
