/*
 * Computes a content hash of a stored value by walking its tree recursively. A leaf is hashed from
 * its type and value, an object from the keys and hashes of its children, so the result depends on
 * the whole subtree. Nodes without data give an empty string and drop out of their parent's text.
 */
#include "backend/database/socket/NodeHash.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "backend/common/Encoding.h"
#include "backend/database/Query.h"

namespace backend::database {
namespace {

std::string Sha1Base64(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    return encoding::Base64(std::string_view(reinterpret_cast<const char*>(digest), length));
}

// The client's numbers are doubles: the hash spells their 64 bits.
std::string DoubleBits(double value) {
    // Sixteen hex digits and the terminating zero; 1.0 gives 3ff0000000000000.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
    return hex;
}

} // namespace

std::string NodeHash(const Json* node) {
    if (!node || node->is_null()) return "";
    if (node->is_object()) {
        const auto& map = node->get_ref<const Json::object_t&>();
        std::vector<const Json::object_t::value_type*> children;
        children.reserve(map.size());
        for (const auto& entry : map) children.push_back(&entry);
        // Order changes the digest, so the children are sorted with CompareKeys instead of taken
        // in the map's order.
        std::sort(children.begin(), children.end(),
                  [](const auto* a, const auto* b) { return CompareKeys(a->first, b->first) < 0; });
        std::string text;
        for (const auto* child : children) {
            std::string hash = NodeHash(&child->second);
            // {"a":true,"b":null} thus hashes like {"a":true}.
            if (hash.empty()) continue;
            text += ':';
            text += child->first;
            text += ':';
            text += hash;
        }
        return text.empty() ? "" : Sha1Base64(text);
    }
    if (node->is_boolean()) return Sha1Base64(node->get<bool>() ? "boolean:true" : "boolean:false");
    // Integers are converted first, so 5 and 5.0 both spell number:4014000000000000.
    if (node->is_number()) return Sha1Base64("number:" + DoubleBits(node->get<double>()));
    if (node->is_string()) return Sha1Base64("string:" + node->get_ref<const std::string&>());
    return "";
}

} // namespace backend::database
