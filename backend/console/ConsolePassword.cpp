/*
 * Checks the console password and keeps its hash in one file. SetConsolePassword writes a
 * temporary file and renames it over the real one, so ConsolePasswordHash finds the old hash or
 * the new one, not half a line.
 */
#include "backend/console/ConsolePassword.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "backend/accounts/PasswordHash.h"
#include "backend/common/Encoding.h"
#include "backend/common/SecretFile.h"

namespace backend::console {

std::string PasswordProblem(const std::string& password) {
    // Lengths are counted in bytes and the limits themselves are allowed: 10 and 256 pass, 9 and
    // 257 do not.
    if (password.size() < kMinPasswordLength)
        return "a console password needs at least " + std::to_string(kMinPasswordLength) + " characters";
    if (password.size() > kMaxPasswordLength)
        return "a console password holds at most " + std::to_string(kMaxPasswordLength) + " characters";
    if (password.find_first_of("\r\n") != std::string::npos) return "a console password is one line";
    return "";
}

void SetConsolePassword(const std::filesystem::path& dataDir, const std::string& password) {
    if (std::string problem = PasswordProblem(password); !problem.empty()) throw std::runtime_error(problem);
    const std::string line = accounts::HashPassword(password) + "\n";
    const auto file = dataDir / kPasswordFileName;
    // In the same directory, because a rename replaces a file in one step only within one file
    // system.
    const auto temporary = dataDir / (std::string(kPasswordFileName) + "." + encoding::RandomAlphanumeric(8));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + temporary.string());
    // A short write counts as a failure, and fsync puts the hash on disk before the rename makes
    // it current.
    bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed write.
    written = ::close(fd) == 0 && written;
    std::error_code ec;
    if (written) std::filesystem::rename(temporary, file, ec);
    if (!written || ec) {
        std::filesystem::remove(temporary, ec);
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string ConsolePasswordHash(const std::filesystem::path& dataDir) {
    return secrets::ReadFirstLine(dataDir / kPasswordFileName);
}

} // namespace backend::console
