#include "backend/storage/Md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace backend::storage {

std::string Md5(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        // Only a libcrypto built without MD5 gets here; the store cannot describe its objects then.
        throw std::runtime_error("libcrypto could not compute an MD5 digest");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

} // namespace backend::storage
