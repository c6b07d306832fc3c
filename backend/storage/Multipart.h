#pragma once
// The body of a multipart upload (Content-Type: multipart/related;
// boundary=B): a JSON metadata part followed by the object's bytes.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backend::storage {

struct MultipartUpload {
    nlohmann::json metadata = nlohmann::json::object();
    std::string contentType; // of the bytes part; empty when it names none
    std::string bytes;
};

// Nothing when the body does not have that shape.
std::optional<MultipartUpload> ParseMultipartRelated(std::string_view contentTypeHeader, std::string_view body);

} // namespace backend::storage
