/*
 * Hashes a value's wire text with SHA-1 and returns the digest as Base64.
 */
#include "backend/database/ETag.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "backend/common/Encoding.h"

namespace backend::database {

std::string ETagOf(const Json* value) {
    const std::string wire = value ? ToWire(*value) : std::string("null");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(wire.data(), wire.size(), digest, &length, EVP_sha1(), nullptr) != 1)
        throw std::runtime_error("libcrypto could not compute a SHA-1 digest");
    // The digest is raw bytes that may include zeros, so its length must be passed along.
    return encoding::Base64(std::string_view(reinterpret_cast<const char*>(digest), length));
}

} // namespace backend::database
