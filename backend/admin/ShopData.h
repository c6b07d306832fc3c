#pragma once
// The shop's access to its data for the command-line verbs: through the
// admin endpoint of the server that runs on the data directory, or, with no
// server, by opening the data directly (holding the directory's lock). Both
// bypass the access rules; both return only once a write is durable.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace backend::admin {

struct ShopDataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ShopData {
public:
    virtual ~ShopData() = default;
    // The node at path ("/OrderData") in wire form; null when missing.
    virtual nlohmann::json Read(const std::string& path) = 0;
    virtual void Set(const std::string& path, const nlohmann::json& value) = 0;
    // children: {"relative/path": value, ...}
    virtual void Update(const std::string& path, const nlohmann::json& children) = 0;
    // The address of the server this goes through; empty when the data
    // directory is open directly.
    virtual std::string ServerUrl() const { return ""; }
};

// Throws ShopDataError.
std::unique_ptr<ShopData> OpenShopData(const std::filesystem::path& dataDir);

// The shop's data over the admin endpoint at url ("http://127.0.0.1:PORT").
std::unique_ptr<ShopData> ConnectShopData(const std::string& url, const std::string& secret);

} // namespace backend::admin
