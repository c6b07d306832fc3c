/*
 * Queues the start-up services behind the loading screen and picks the first screen once they are
 * done. Awake fills the queue in a fixed order and starts the pass; Initialize is that pass's
 * completion action, so it reads the signed-in user only after the queued jobs have finished.
 */
#include "app/Managers/MainManager.h"

#include "app/Managers/AdsManager.h"
#include "app/Managers/CourierManager.h"
#include "app/Managers/DatabaseManager.h"
#include "app/Managers/FileBrowserManager.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseManager.h"
#include "app/Managers/GuiManager.h"
#include "app/Managers/IStartScreens.h"
#include "app/Managers/LoadingManager.h"
#include "app/Managers/SocialMediaManager.h"

using Dunmarel::Assets::Scripts::Managers::DatabaseManager;
using Dunmarel::Assets::Scripts::Managers::GuiManager;

void MainManager::Awake() {
    if (!Active) return;
    Singleton::Awake();
    GuiManager::Instance()->Initialize();
    LoadingManager::AddLoading(AdsManager::Instance());
    LoadingManager::AddLoading(FirebaseManager::Instance());
    LoadingManager::AddLoading(SocialMediaManager::Instance());
    LoadingManager::AddLoading(DatabaseManager::Instance());
    LoadingManager::AddLoading(CourierManager::Instance());
    LoadingManager::AddLoading(FileBrowserManager::Instance());
    // The pass ends after Awake has returned, when this object may be gone, so the action holds a
    // Ref and checks it.
    engine::Ref<MainManager> self(this);
    LoadingManager::StartLoading([self] {
        if (auto* main = self.Get()) main->Initialize();
    });
}

void MainManager::Initialize() {
    auto* auth = FirebaseAuthenticationManager::Instance();
    if (auth && auth->User) StartScreens().ShowHomeScreen();
    else StartScreens().ShowSignInScreen();
    Singleton::Initialize();
}
