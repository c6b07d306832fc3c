#include "app/Startup/ShopApp.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "app/Layout/ActionTable.h"
#include "app/Layout/LayoutRegistry.h"
#include "app/Layout/PanelSettings.h"
#include "app/Layout/Theme.h"
#include "app/Managers/AdsManager.h"
#include "app/Managers/CourierManager.h"
#include "app/Managers/DatabaseManager.h"
#include "app/Managers/FileBrowserManager.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseFunctionsManager.h"
#include "app/Managers/FirebaseManager.h"
#include "app/Managers/FirebaseMessagingManager.h"
#include "app/Managers/FirebaseRemoteConfigManager.h"
#include "app/Managers/FirebaseServices.h"
#include "app/Managers/PushMessagingService.h"
#include "app/Managers/FirebaseStorageManager.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/LoadingManager.h"
#include "app/Managers/MainManager.h"
#include "app/Managers/SocialMediaManager.h"
#include "app/Panels/DialogLayer.h"
#include "app/Startup/Secrets.h"
#include "app/Utilities/Const.h"
#include "engine/assets/Texture.h"
#include "engine/json/Record.h"
#include "engine/layout/LayoutSystem.h"
#include "engine/log/Debug.h"
#include "engine/widgets/Templates.h"
#include "engine/text/TextMeasure.h"
#include "firebase/FirebaseConfig.h"
#include "firebase/messaging/MessagingClient.h"
#include "platform/files/Paths.h"

using Dunmarel::Assets::Scripts::Managers::DatabaseManager;
using Dunmarel::Assets::Scripts::Managers::GuiManager;
using Json = AppSettings::Json;

namespace {

// An absent key gives an empty list, so these lists are optional. One entry that is not text
// rejects the whole list, and the error then points at the key rather than at the entry.
std::vector<std::string> StringList(const AppSettings& settings, const Json& section, const char* key) {
    std::vector<std::string> out;
    auto it = section.find(key);
    if (it == section.end()) return out;
    if (!it->is_array()) throw settings.ErrorAt(key, "must be a list of names");
    for (auto& item : *it) {
        if (!item.is_string()) throw settings.ErrorAt(key, "must be a list of names");
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Every "Action" named anywhere in the settings must be a known action.
void CheckActions(const AppSettings& settings, const Json& node) {
    // Walks the tree depth first through objects and arrays; any other kind of value ends the
    // recursion.
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == "Action") {
                // For an unknown name the error is located by the name itself, which leads to the
                // wrong entry rather than to the first "Action" in the file. A value that is not
                // text can only be located by its key.
                if (!it->is_string() || !ActionTable::Contains(it->get<std::string>()))
                    throw settings.ErrorAt(it->is_string() ? it->get<std::string>() : "Action",
                                           "names no action; known actions: " + [] {
                                               std::string all;
                                               // The separator goes in front of each name but the
                                               // first, so two names read "A, B".
                                               for (auto& n : ActionTable::Names()) all += (all.empty() ? "" : ", ") + n;
                                               return all;
                                           }());
            } else {
                // Members with other keys are searched too, so an action is found at any depth.
                CheckActions(settings, *it);
            }
        }
    } else if (node.is_array()) {
        for (auto& item : node) CheckActions(settings, item);
    }
}

// The push send endpoint is the project's; the shop's first token and a
// server key may come from the section "FirebaseMessagingManager" of a hosted
// settings file, the key also from DUNMAREL_PUSH_SERVER_KEY. Without a key
// the app sends with the customer's ID token.
MessagingSettings MessagingSettingsOf(const AppSettings& settings, const firebase::FirebaseConfig& config) {
    const auto& section = settings.Section("FirebaseMessagingManager");
    auto text = [&](const char* key) -> std::string {
        auto it = section.find(key);
        if (it == section.end()) return {};
        if (!it->is_string()) throw settings.ErrorAt(key, "must be a text");
        return it->get<std::string>();
    };
    MessagingSettings messaging;
    messaging.ApiUrl = config.MessagingUrl;
    messaging.ServerToken = text("ServerToken");
    messaging.ServerKey = text("ServerKey");
    if (const char* key = std::getenv("DUNMAREL_PUSH_SERVER_KEY"); key && *key) messaging.ServerKey = key;
    return messaging;
}

} // namespace

// Both registrations must come before CheckSettings(), which looks up template and action names in
// what they filled.
ShopApp::ShopApp(AppSettings settings, ShopAppOptions options) : _settings(std::move(settings)), _options(std::move(options)) {
    RegisterAllLayouts();
    ActionTable::RegisterBuiltIns();
    CheckSettings();
}

// Tears the scene down while the settings and options still exist; does nothing when Start() never
// ran.
ShopApp::~ShopApp() { _scene.reset(); }

// Throws at the first problem found. BuildHierarchy() depends on these checks, so a setting it
// starts to read needs its check here.
void ShopApp::CheckSettings() const {
    const auto& gui = _settings.Section("GuiManager");
    // The name is passed as the key to look for, so the message gives the line of the wrong name,
    // not of the list.
    for (auto& name : StringList(_settings, gui, "PanelList"))
        if (!engine::TemplateRegistry::Global().Find(name)) throw _settings.ErrorAt(name, "names no panel template");
    for (auto& name : StringList(_settings, gui, "TemplateList"))
        if (!engine::TemplateRegistry::Global().Find(name)) throw _settings.ErrorAt(name, "names no template");
    if (auto it = gui.find("BaseSpriteList"); it != gui.end()) {
        if (!it->is_array()) throw _settings.ErrorAt("BaseSpriteList", "must be a list of {\"Name\", \"File\"}");
        // The order of the tests matters: indexing a const JSON object with a missing key is
        // undefined, so contains() must come before the kind is read. Whether the picture file
        // exists is not tested here; BuildHierarchy() puts a placeholder in its place.
        for (auto& sprite : *it)
            if (!sprite.is_object() || !sprite.contains("Name") || !sprite.contains("File") || !sprite["Name"].is_string() ||
                !sprite["File"].is_string())
                throw _settings.ErrorAt("BaseSpriteList", "every entry needs a \"Name\" and a \"File\"");
    }
    const auto& ads = _settings.Section("AdsManager");
    // Only the outer kind is checked; the entries are converted in BuildHierarchy().
    if (auto it = ads.find("AdList"); it != ads.end() && !it->is_array()) throw _settings.ErrorAt("AdList", "must be a list");
    const auto& main = _settings.Section("MainManager");
    if (auto it = main.find("Active"); it != main.end() && !it->is_boolean()) throw _settings.ErrorAt("Active", "must be true or false");
    try {
        // The resulting theme is dropped; the call is made for the exception a bad colour raises.
        // Start() parses the section again and keeps the result.
        Theme::FromJson(_settings.Section("Theme"));
    } catch (const std::invalid_argument& e) {
        // The exception's text serves as the key to locate, so Theme::FromJson must go on throwing
        // with the bare key as its message.
        throw _settings.ErrorAt(e.what(), "is not a colour (#RRGGBB or #RRGGBBAA)");
    }
    // Starts at the root, so actions in sections not looked at above are covered as well.
    CheckActions(_settings, _settings.Root());
}

// Scene() dereferences the pointer set here, so it must not be called before Start().
void ShopApp::Start() {
    _scene = std::make_unique<engine::Scene>();
    // The data directory is the external storage root here; the private folder is inside it.
    platform::Paths::SetDataDirectory(_options.DataDirectory);
    // Must come before the font files are set, because those are read from the current theme.
    Theme::SetCurrent(Theme::FromJson(_settings.Section("Theme")));
    // Menu entries, tiles and bottom buttons come from the settings.
    PanelSettings::SetForRun(_settings.Root());
    // Text is measured with the fonts it is drawn with.
    engine::text::SetFontFiles(Theme::Current().FontFile, Theme::Current().BoldFontFile);
    engine::layout::EnsureLayoutSystem(*_scene);
    BuildHierarchy();
}

void ShopApp::BuildHierarchy() {
    auto& root = _scene->Root();
    auto* panelParent = root.CreateChild("Panel Parent");
    panelParent->Rect().StretchToParent();

    Secrets secrets;
    if (auto status = Secrets::LoadOrCreate(Const::PrivateDataFolder(), &secrets); !status.Ok())
        throw std::runtime_error(status.Message);

    // The service objects are placed with their settings before any creation
    // hook runs; MainManager comes last so every service exists when the
    // start-up sequence begins.
    _scene->BeginConstruction();
    auto* services = root.CreateChild("Services");

    auto* gui = services->CreateChild("GuiManager")->AddComponent<GuiManager>();
    const auto& guiSettings = _settings.Section("GuiManager");
    for (auto& name : StringList(_settings, guiSettings, "PanelList")) gui->PanelTemplates.push_back(*engine::TemplateRegistry::Global().Find(name));
    for (auto& name : StringList(_settings, guiSettings, "TemplateList")) gui->TemplateList.push_back(*engine::TemplateRegistry::Global().Find(name));
    if (auto it = guiSettings.find("BaseSpriteList"); it != guiSettings.end()) {
        for (auto& sprite : *it) {
            std::filesystem::path file = sprite["File"].get<std::string>();
            if (file.is_relative()) file = std::filesystem::path(_settings.BaseDirectory()) / file;
            auto texture = engine::LoadPictureFile(file.string());
            if (!texture) texture = engine::PlaceholderTexture();
            gui->BaseSpriteList.push_back({sprite["Name"].get<std::string>(), texture});
        }
    }

    services->CreateChild("LoadingManager")->AddComponent<LoadingManager>();
    auto* ads = services->CreateChild("AdsManager")->AddComponent<AdsManager>();
    if (auto it = _settings.Section("AdsManager").find("AdList"); it != _settings.Section("AdsManager").end())
        engine::json::FromJson(*it, ads->AdList);
    if (auto it = _settings.Section("Firebase").find("adsUrl"); it != _settings.Section("Firebase").end() && it->is_string())
        ads->AdsUrl = it->get<std::string>();
    // The backend project of this run: every service address and key.
    const auto firebaseConfig = firebase::FirebaseConfig::FromJson(_settings.Section("Firebase"));
    FirebaseServices::Configure(firebaseConfig, Const::PrivateDataFolder());
    // The platform's push client, unless the run has one of its own.
    if (!push_messaging::Current()) push_messaging::Install(&FirebaseServices::Messaging());
    services->CreateChild("FirebaseManager")->AddComponent<FirebaseManager>();
    services->CreateChild("SocialMediaManager")->AddComponent<SocialMediaManager>()->Settings =
        SocialSettings::FromJson(_settings.Section("Firebase"));
    auto* database = services->CreateChild("DatabaseManager")->AddComponent<DatabaseManager>();
    database->EncryptionKey = secrets.EncryptionKey;
    database->Settings.HostingUrl = firebaseConfig.HostingUrl;
    auto* courier = services->CreateChild("CourierManager")->AddComponent<CourierManager>();
    const auto& courierSettings = _settings.Section("CourierManager");
    courier->ApiLink = courierSettings.value("ApiLink", std::string());
    while (!courier->ApiLink.empty() && courier->ApiLink.back() == '/') courier->ApiLink.pop_back();
    courier->ApiKey = courierSettings.value("ApiKey", std::string());
    if (courier->ApiLink.empty() || courier->ApiKey.empty())
        engine::Debug::LogWarning("The settings name no courier-cost service (CourierManager ApiLink and ApiKey): "
                                  "regions and shipping prices stay empty");
    auto* fileBrowser = services->CreateChild("FileBrowserManager")->AddComponent<FileBrowserManager>();
    services->CreateChild("FirebaseStorageManager")->AddComponent<FirebaseStorageManager>();
    services->CreateChild("FirebaseDatabaseManager")->AddComponent<FirebaseDatabaseManager>();
    services->CreateChild("FirebaseAuthenticationManager")->AddComponent<FirebaseAuthenticationManager>();
    auto* functions = services->CreateChild("FirebaseFunctionsManager")->AddComponent<FirebaseFunctionsManager>();
    functions->Settings.FunctionsUrl = firebaseConfig.FunctionsUrl;
    services->CreateChild("FirebaseRemoteConfigManager")->AddComponent<FirebaseRemoteConfigManager>();
    auto* messaging = services->CreateChild("FirebaseMessagingManager")->AddComponent<FirebaseMessagingManager>();
    messaging->Configure(MessagingSettingsOf(_settings, firebaseConfig));

    auto* main = services->CreateChild("MainManager")->AddComponent<MainManager>();
    const auto& mainSettings = _settings.Section("MainManager");
    if (auto it = mainSettings.find("Active"); it != mainSettings.end()) main->Active = it->get<bool>();

    // The file picker lies above the screens; a dialog it leads to, above it.
    if (const auto* picker = engine::TemplateRegistry::Global().Find("FileBrowser")) {
        if (auto* built = engine::Instantiate(*picker, root)) fileBrowser->FileBrowser = built->GetComponent<platform::FileBrowser>();
    }
    if (!fileBrowser->FileBrowser) engine::Debug::LogError("[ShopApp] The template \"FileBrowser\" builds no file picker");

    // Dialogs lie above every screen, the busy overlay included.
    auto* dialogs = root.CreateChild("Dialog Layer");
    dialogs->Rect().StretchToParent();
    dialogs->AddComponent<DialogLayer>();
    _scene->EndConstruction();
}
