#pragma once
// General operations shared by the whole app: the local file format (RC4
// encrypted files with encoded names), random passwords, money and time
// formatting, readable titles of identifiers and backend error codes,
// enumeration parsing and deep copies of records.
//
// Local file format: root + "/" + EncodeFileName(name) + ".brovane" (the
// private data folder when the root is empty), holding exactly the payload
// XOR the RC4 keystream of the configured key; no header, no checksum.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/Utilities/DateTime.h"
#include "app/Utilities/EnumNames.h"
#include "engine/tasks/Failure.h"
#include "engine/tasks/Status.h"

namespace engine {
template <class T>
class Task;
}

namespace Dunmarel::Assets::Scripts::Utilities {

// RC4 was given an empty key.
struct EncryptionKeyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ParseEnum was given a text that names no value of the enumeration.
struct EnumParseError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

class Utility {
public:
    using Bytes = std::vector<std::uint8_t>;

    // --- RC4 ---
    // RC4 of data under the key pwd; the result is as long as data. Throws
    // EncryptionKeyError for an empty key.
    static Bytes Encrypt(std::span<const std::uint8_t> pwd, std::span<const std::uint8_t> data);
    // The same operation: RC4 is its own inverse.
    static Bytes Decrypt(std::span<const std::uint8_t> pwd, std::span<const std::uint8_t> data);

    // --- local files ---
    // Each operation returns its status: the code of the file's failure
    // (NotFound, PermissionDenied, ...) with a message naming the file, or
    // NotConfigured when the encryption key is missing or empty.
    //
    // Where WriteFile and ReadFile get the key (DatabaseManager sets it when
    // it is created).
    static void SetEncryptionKeySource(std::function<Bytes()> source);

    // Base64 of the UTF-8 bytes of text, in lower case. salt is not used.
    static std::string EncodeFileName(std::string_view text, std::string_view salt = {});
    static std::string GetEncryptedPath(std::string_view fileName, std::string_view rootPath);
    // Writes the encrypted data whole, replacing an existing file (owner-only
    // permissions). The folder must exist.
    static engine::Status WriteFile(std::string_view fileName, std::string_view rootPath, std::span<const std::uint8_t> data,
                                    bool encryptPath = true);
    // The decrypted content; nothing when no file is there.
    static engine::Status ReadFile(std::string_view fileName, std::string_view rootPath, std::optional<Bytes>* content,
                                   bool encryptPath = true);
    // Deletes the file at the encoded-name location; a missing file is no failure.
    static engine::Status Remove(std::string_view fileName, std::string_view rootPath);
    static engine::Status SerializeString(std::string_view fileName, std::string_view rootPath, std::string_view value);
    // The stored text; the empty text when there is no file.
    static engine::Status DeserializeString(std::string_view fileName, std::string_view rootPath, std::string* value);

    // --- text ---
    // length bytes of the operating system's random source, in standard
    // Base64. Throws std::runtime_error when the source fails.
    static std::string GenerateRandomPW(std::size_t length);
    // Milliseconds since 1970-01-01 00:00:00 UTC as the local date and time
    // (the TZ rules of the process), rounded to whole milliseconds. Throws
    // std::out_of_range outside the years 1 to 9999 or for a non-finite value.
    static DateTime UnixTimeStampToDateTime(double unixTimeStamp);
    // Whole rupiah in the Indonesian form: Rp150.000, -Rp2.500.
    static std::string ToCurrencyFormat(int value);
    // "ShopItemDetailPanel" -> "Shop Item Detail Panel": every character after
    // the first that is not a lower-case letter starts a new word.
    static std::string GetTitleString(std::string_view title);

    // The readable title of the last failure of a faulted task: its backend
    // code named by the error enumeration (AuthErrorEnum) and split into
    // words ("Wrong Password"), an unnamed code as its number ("- 3"), a
    // failure without a code as its message. The empty text for a task that
    // did not fault.
    template <class T>
    static std::string GetErrorString(const engine::Task<T>& task) {
        return GetErrorString(task.Exception());
    }
    static std::string GetErrorString(const engine::AggregateFailure* failures);
    static std::string GetFailureTitle(const engine::Failure& failure);

    // --- enumerations and records ---
    // The value whose name equals value without regard to case; throws
    // EnumParseError when there is none.
    template <NamedEnum T>
    static T ParseEnum(std::string_view value) {
        if (auto parsed = EnumValueNamed<T>(value)) return *parsed;
        ThrowEnumParseError(value, EnumNames<T>::TypeName);
    }

    // A deep copy through the JSON serialiser of plain records: only the
    // listed fields are copied, the others keep their defaults. Defined in
    // app/Utilities/Clone.h, which brings in the serialiser.
    template <class T>
    static T Clone(const T& source);

private:
    [[noreturn]] static void ThrowEnumParseError(std::string_view value, std::string_view typeName);
};

} // namespace Dunmarel::Assets::Scripts::Utilities
