// The local file format: encrypted files with encoded names.

#include "app/Utilities/Base64.h"
#include "app/Utilities/Const.h"
#include "app/Utilities/Utility.h"
#include "platform/files/Files.h"
#include "platform/files/Paths.h"

namespace Dunmarel::Assets::Scripts::Utilities {

namespace {

// A function-local static is built on the first call, so SetEncryptionKeySource works even when
// another file calls it during static initialisation. The setter and RequireKey share this one
// object through the reference.
std::function<Utility::Bytes()>& KeySource() {
    static std::function<Utility::Bytes()> source;
    return source;
}

// Asks the source again for each read or write and keeps no copy, so a key changed at the source
// counts from the next operation. An empty key becomes a status here, before Encrypt could throw
// EncryptionKeyError for it.
engine::Status RequireKey(Utility::Bytes* key) {
    auto& source = KeySource();
    // Calling an empty std::function would throw std::bad_function_call, so the unset source is
    // told apart first.
    if (!source)
        return engine::Status::Error(engine::StatusCode::NotConfigured,
                                     "local files need the encryption key of DatabaseManager, and no key source is set");
    *key = source();
    if (key->empty())
        return engine::Status::Error(engine::StatusCode::NotConfigured,
                                     "the local-file encryption key is empty: configure DatabaseManager's EncryptionKey "
                                     "(the private secrets file or DUNMAREL_ENCRYPTION_KEY)");
    return engine::Status::Success();
}

// encryptPath governs the name alone; the content is RC4 encrypted either way. A file has to be
// read with the same flag it was written with, since the plain form has neither the encoding nor
// the ".brovane" ending.
std::string Location(std::string_view fileName, std::string_view rootPath, bool encryptPath) {
    if (encryptPath) return Utility::GetEncryptedPath(fileName, rootPath);
    std::string root = rootPath.empty() ? Const::PrivateDataFolder() : std::string(rootPath);
    return platform::Paths::Join(root, fileName);
}

// The length of the well-formed UTF-8 sequence at the start of bytes; 0 when
// it is malformed (overlong forms, surrogates and values past U+10FFFF too).
std::size_t Utf8SequenceLength(const std::uint8_t* bytes, std::size_t available) {
    // Needs at least one available byte; the loop in DecodeUtf8 calls it only while bytes remain.
    std::uint8_t lead = bytes[0];
    if (lead < 0x80) return 1;
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    // C0 and C1 are left out because they could only begin overlong forms of values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by 80 to 9F would spell a value below U+0800, which fits in two bytes.
        if (lead == 0xE0) low = 0xA0;
        // ED A0 80 would be the surrogate U+D800, so the second byte stops at 9F.
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        // F4 90 80 80 would be U+110000, one past the last code point.
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end is refused before bytes[1] is
    // read.
    if (available < length || bytes[1] < low || bytes[1] > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (bytes[k] < 0x80 || bytes[k] > 0xBF) return 0;
    return length;
}

// Bytes as UTF-8 text; every byte that starts no well-formed sequence reads
// as U+FFFD.
std::string DecodeUtf8(const Utility::Bytes& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = Utf8SequenceLength(bytes.data() + i, bytes.size() - i);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            // Moves on by one byte only, so text after a broken lead survives: E2 41 becomes
            // U+FFFD and then "A".
            ++i;
        } else {
            text.append(reinterpret_cast<const char*>(bytes.data() + i), length);
            i += length;
        }
    }
    return text;
}

} // namespace

void Utility::SetEncryptionKeySource(std::function<Bytes()> source) { KeySource() = std::move(source); }

// Only A to Z are folded; digits and signs stay. "abc" encodes to "YWJj" and is returned as
// "ywjj".
std::string Utility::EncodeFileName(std::string_view text, std::string_view /*salt*/) {
    std::string encoded = ToBase64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    for (char& c : encoded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return encoded;
}

std::string Utility::GetEncryptedPath(std::string_view fileName, std::string_view rootPath) {
    std::string root = rootPath.empty() ? Const::PrivateDataFolder() : std::string(rootPath);
    return root + "/" + EncodeFileName(fileName) + ".brovane";
}

engine::Status Utility::WriteFile(std::string_view fileName, std::string_view rootPath, std::span<const std::uint8_t> data,
                                  bool encryptPath) {
    Bytes key;
    // Without a key the file is neither located nor touched.
    if (auto keyed = RequireKey(&key); !keyed.Ok()) return keyed;
    // Written whole through a temporary file renamed over the old one, so a
    // reader never sees a part.
    return platform::Files::WriteFile(Location(fileName, rootPath, encryptPath), Encrypt(key, data),
                                      platform::FileAccess::OwnerOnly);
}

engine::Status Utility::ReadFile(std::string_view fileName, std::string_view rootPath, std::optional<Bytes>* content,
                                 bool encryptPath) {
    Bytes key;
    if (auto keyed = RequireKey(&key); !keyed.Ok()) return keyed;
    auto file = platform::Files::ReadFile(Location(fileName, rootPath, encryptPath));
    if (!file.Ok()) return file.Status;
    // An existing empty file gives an engaged but empty vector, while a missing one clears what a
    // reused optional held. On a failure above, content keeps its old value.
    if (file.Exists) *content = Decrypt(key, file.Bytes);
    else content->reset();
    return engine::Status::Success();
}

// Needs no key, because the name encoding does not depend on it. It reaches only encoded names,
// not files written with encryptPath off.
engine::Status Utility::Remove(std::string_view fileName, std::string_view rootPath) {
    return platform::Files::RemoveFile(GetEncryptedPath(fileName, rootPath));
}

engine::Status Utility::SerializeString(std::string_view fileName, std::string_view rootPath, std::string_view value) {
    return WriteFile(fileName, rootPath, {reinterpret_cast<const std::uint8_t*>(value.data()), value.size()}, true);
}

engine::Status Utility::DeserializeString(std::string_view fileName, std::string_view rootPath, std::string* value) {
    std::optional<Bytes> content;
    // A failed read leaves *value as it was; only success overwrites it.
    if (auto read = ReadFile(fileName, rootPath, &content, true); !read.Ok()) return read;
    *value = content ? DecodeUtf8(*content) : std::string();
    return engine::Status::Success();
}

} // namespace Dunmarel::Assets::Scripts::Utilities
