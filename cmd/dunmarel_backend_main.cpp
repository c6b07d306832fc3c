// dunmarel-backend: the local backend as a standalone server, and the shop's
// side as verbs on its data directory.

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/Backend.h"
#include "backend/accounts/AccountStore.h"
#include "backend/admin/ClientConfig.h"
#include "backend/admin/ShopData.h"
#include "backend/admin/AdsVerb.h"
#include "backend/admin/ChatVerbs.h"
#include "backend/admin/ProviderUserVerb.h"
#include "backend/admin/ShopPush.h"
#include "backend/admin/ShopVerbs.h"
#include "backend/console/ConsolePassword.h"
#include "backend/courier/CourierKey.h"
#include "backend/push/ServerKeyFile.h"

namespace {

const char* kUsage =
    "usage: dunmarel-backend <verb> [--data-dir DIR] [options]\n"
    "  serve [--port N] [--listen ADDRESS] [--rules FILE] [--settings FILE] [--regions DIR]\n"
    "                                  run the server (port 0, the default, picks a free port;\n"
    "                                  --regions: a folder of the courier region CSV files)\n"
    "  client-config --url URL [--shop]  print the client settings for a server at URL\n"
    "                                  (the Firebase and CourierManager sections; --shop: with\n"
    "                                  the push server key, for the shop's own tools)\n"
    "  orders                          list the orders\n"
    "  order <id> status waiting|on-process|on-delivery|completed   (or 0 to 3)\n"
    "  order <id> resi <number>\n"
    "  cart <user id or e-mail>        print a customer's cart\n"
    "  console-password                set the password of the shop's console at /console/\n"
    "                                  (read from standard input; the admin secret works too)\n"
    "  users                           list the accounts\n"
    "  mail                            print the mails the backend sent\n"
    "  provider-user add facebook|twitter EMAIL NAME [GENDER]   a sign-in provider's account\n"
    "  provider-user list facebook|twitter\n"
    "  ads add UNIT IMAGE URL  |  ads list  |  ads remove UNIT   the shop's banners\n"
    "  catalogue import <file.json>  |  catalogue export\n"
    "  chat list                       the customers' conversations: unread, last message\n"
    "  chat show <user id or e-mail>   one conversation (marks it read)\n"
    "  chat reply <user id or e-mail> TEXT...   answer on the customer's device\n"
    "  item <id> stock <size> <n>\n"
    "The data directory defaults to ~/.local/share/dunmarel/backend; settings to\n"
    "<data-dir>/settings.json when it exists.\n";

struct Arguments {
    std::vector<std::string> words;           // the verb and its words
    std::map<std::string, std::string> options; // --name value
    std::set<std::string> flags;                // --name
};

bool Parse(int argc, char** argv, Arguments& args) {
    static const char* withValue[] = {"--data-dir", "--port", "--listen", "--rules", "--settings", "--url", "--regions"};
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        bool known = false;
        for (const char* name : withValue) {
            if (word == name) {
                if (i + 1 >= argc) {
                    std::cerr << word << " needs a value\n";
                    return false;
                }
                args.options[word] = argv[++i];
                known = true;
            }
        }
        if (known) continue;
        if (word == "--shop") {
            args.flags.insert(word);
            continue;
        }
        if (word.rfind("--", 0) == 0) {
            std::cerr << "unknown option " << word << "\n";
            return false;
        }
        args.words.push_back(word);
    }
    return !args.words.empty();
}

std::filesystem::path DataDir(const Arguments& args) {
    if (auto it = args.options.find("--data-dir"); it != args.options.end()) return it->second;
    const char* home = std::getenv("HOME");
    // Without HOME the default path is relative to the current directory.
    return std::filesystem::path(home ? home : ".") / ".local/share/dunmarel/backend";
}

// Throws std::runtime_error on a settings file that cannot be read.
nlohmann::json Settings(const Arguments& args, const std::filesystem::path& dataDir) {
    std::filesystem::path file;
    // A file named by --settings must be readable, while the default one is used just if it
    // exists. With neither, the settings are an empty object.
    if (auto it = args.options.find("--settings"); it != args.options.end()) file = it->second;
    else if (std::filesystem::exists(dataDir / "settings.json")) file = dataDir / "settings.json";
    if (file.empty()) return nlohmann::json::object();
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the settings file " + file.string());
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // either, so one check covers broken JSON and JSON of another kind.
    auto settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object()) throw std::runtime_error("the settings file " + file.string() + " is not a JSON object");
    return settings;
}

int Serve(const Arguments& args) {
    backend::BackendOptions options;
    options.dataDir = DataDir(args);
    options.settings = Settings(args, options.dataDir);
    if (auto it = args.options.find("--port"); it != args.options.end()) {
        char* end = nullptr;
        long port = std::strtol(it->second.c_str(), &end, 10);
        if (*end != '\0' || port < 0 || port > 65535) {
            std::cerr << "not a port: " << it->second << "\n";
            return 2;
        }
        options.port = static_cast<std::uint16_t>(port);
    }
    if (auto it = args.options.find("--listen"); it != args.options.end()) options.listenAddress = it->second;
    if (auto it = args.options.find("--rules"); it != args.options.end()) options.rulesFile = it->second;
    if (auto it = args.options.find("--regions"); it != args.options.end()) options.courierRegions = it->second;

    // SIGINT and SIGTERM are taken by sigwait below, on this thread only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    backend::Backend server(options);
    server.Start();
    std::printf("listening on %s\n", server.BaseUrl().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    std::cerr << "stopping (" << (received == SIGINT ? "SIGINT" : "SIGTERM") << ")\n";
    server.Stop();
    return 0;
}

int ClientConfig(const Arguments& args) {
    auto it = args.options.find("--url");
    if (it == args.options.end()) {
        std::cerr << "client-config needs --url URL\n";
        return 2;
    }
    const auto dataDir = DataDir(args);
    const auto settings = Settings(args, dataDir);
    std::error_code ec;
    if (std::filesystem::create_directories(dataDir, ec)) std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, ec);
    // The server key is the shop's: it lets its holder push to any device.
    const std::string serverKey = args.flags.count("--shop") ? backend::push::LoadOrCreateServerKey(dataDir) : "";
    nlohmann::ordered_json config;
    config["Firebase"] = backend::admin::ClientConfig(it->second, settings, serverKey);
    config["CourierManager"] =
        backend::admin::CourierClientConfig(it->second, backend::courier::LoadOrCreateCourierKey(dataDir, settings));
    std::cout << config.dump(2) << "\n";
    return 0;
}

// One line of standard input, not echoed when it is a terminal.
std::string ReadPasswordLine(const char* prompt) {
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::cerr << prompt << std::flush;
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << "\n";
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

int ConsolePassword(const Arguments& args) {
    const auto dataDir = DataDir(args);
    if (!std::filesystem::is_directory(dataDir)) {
        std::cerr << "no data directory " << dataDir.string() << " (start the backend once first)\n";
        return 1;
    }
    const std::string password = ReadPasswordLine("New console password: ");
    if (std::string problem = backend::console::PasswordProblem(password); !problem.empty()) {
        std::cerr << problem << "\n";
        return 2;
    }
    if (isatty(STDIN_FILENO) && ReadPasswordLine("Once more: ") != password) {
        std::cerr << "the two passwords differ; nothing changed\n";
        return 2;
    }
    backend::console::SetConsolePassword(dataDir, password);
    std::cout << "console password set; sign in at /console/ of the backend\n";
    return 0;
}

int Users(const Arguments& args) {
    // Works from the data directory without creating a Backend.
    auto users = backend::accounts::ListUsers(DataDir(args));
    if (users.empty()) std::cout << "no users\n";
    // One compact JSON object per line; Mail below indents its objects over several lines instead.
    for (const auto& user : users) std::cout << backend::accounts::ToJson(user).dump() << "\n";
    return 0;
}

int Mail(const Arguments& args) {
    auto mails = backend::accounts::ReadOutbox(DataDir(args));
    if (mails.empty()) std::cout << "no mail\n";
    for (const auto& mail : mails) std::cout << backend::accounts::ToJson(mail).dump(2) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args)) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& verb = args.words.front();
    try {
        if (verb == "serve") return Serve(args);
        if (verb == "client-config") return ClientConfig(args);
        if (verb == "users") return Users(args);
        if (verb == "console-password") return ConsolePassword(args);
        if (verb == "mail") return Mail(args);
        if (verb == "provider-user") return backend::admin::RunProviderUserVerb(DataDir(args), args.words, std::cout, std::cerr);
        if (verb == "ads") return backend::admin::RunAdsVerb(DataDir(args), args.words, std::cout, std::cerr);
        if (backend::admin::IsChatVerb(verb)) {
            const auto dataDir = DataDir(args);
            const auto settings = Settings(args, dataDir);
            auto data = backend::admin::OpenShopData(dataDir);
            auto push = backend::admin::OpenShopPush(dataDir, settings, data->ServerUrl());
            return backend::admin::RunChatVerb(*data, *push, backend::admin::ChatSenderOf(settings), args.words,
                                               std::cout, std::cerr);
        }
        if (backend::admin::IsShopVerb(verb)) {
            auto data = backend::admin::OpenShopData(DataDir(args));
            return backend::admin::RunShopVerb(*data, args.words, std::cout, std::cerr);
        }
    } catch (const std::exception& e) {
        std::cerr << "dunmarel-backend: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "unknown verb " << verb << "\n" << kUsage;
    return 2;
}
