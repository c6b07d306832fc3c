#pragma once
// What every backend service is built with. The backend owns one context for
// its whole run and hands it to each service constructor by const reference;
// a service may keep the reference (it outlives every service) or copy what it
// needs.
//
// Construction order inside the backend: the port is bound first (so
// publicBaseUrl is known), then the accounts service is built (verifier is
// still null for it), then `verifier` is set to the accounts service, then
// every other service is built.
//
// Threads: the handlers of service-thread routes run on one service thread,
// one request at a time, so a service needs no locks for its own state.
// IdTokenVerifier::Verify is called from the database thread as well,
// concurrently with those handlers: it must be safe for that (read-only
// state, or its own lock).

#include <filesystem>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/common/FederatedIdentity.h"
#include "backend/http/HttpMessage.h"

namespace backend {

// Writes a value into the realtime database as the shop does: no access
// rules, durable when the call returns, and seen at once by every event
// stream that listens above or below the path. A null value removes the node.
// path: "/ShopItemData/item1" (segments separated by '/').
using DatabaseWriteHook = std::function<void(const std::string& path, const nlohmann::json& value)>;

// Reads a node of the realtime database (no access rules); null when missing.
using DatabaseReadHook = std::function<nlohmann::json(const std::string& path)>;

struct ServiceContext {
    std::filesystem::path dataDir;            // the backend's data directory (exists)
    nlohmann::json settings = nlohmann::json::object(); // the backend settings
    std::string publicBaseUrl;                // "http://127.0.0.1:PORT", no trailing slash
    const IdTokenVerifier* verifier = nullptr; // the accounts service; null while it is being built

    // Notification hooks into the database; empty until the database exists.
    DatabaseWriteHook writeDatabase;
    DatabaseReadHook readDatabase;

    // Who an identity provider's access token speaks for; empty until the
    // providers exist (the accounts service then knows no provider).
    FederatedIdentityLookup federatedIdentity;

    // One line to the server's log (no secrets, no tokens, no passwords).
    std::function<void(const std::string& line)> log;
};

} // namespace backend
