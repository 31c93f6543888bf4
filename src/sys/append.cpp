/*
 * Appends text in a loop that resumes after short or interrupted writes, so an error can leave
 * part of it in the file.
 */
#include "sys/append.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_texts.hpp"

namespace sys {

std::optional<std::string> appendToFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return std::nullopt;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Taken before close(), which may change errno; a write of 0 bytes sets none, so EIO
            // stands in.
            const int reason = n < 0 ? errno : EIO;
            close(fd);
            return base::errnoText(reason);
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return std::nullopt;
}

}  // namespace sys
