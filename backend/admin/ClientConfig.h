#pragma once
// The client settings that point every service at one backend: the address
// of each service and the keys the client sends.

#include <string>

#include <nlohmann/json.hpp>

namespace backend::admin {

// url: the backend's address as the client will reach it, "http://HOST:PORT".
// settings: the backend settings (apiKey, projectId, storageBucket).
// serverKey: the push service's server key, for the shop's own tools only;
// empty leaves it out (a customer's app sends with its ID token).
nlohmann::ordered_json ClientConfig(std::string url, const nlohmann::json& settings, const std::string& serverKey = "");

// The client's courier-cost settings: {"ApiLink": url + "/courier", "ApiKey": key}.
nlohmann::ordered_json CourierClientConfig(std::string url, const std::string& apiKey);

} // namespace backend::admin
