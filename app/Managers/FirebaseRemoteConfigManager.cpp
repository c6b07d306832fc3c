/*
 * Fetches the remote configuration in a routine and reports ready at its end, whatever came of the
 * fetch. Initialize only starts the routine; FetchAndActivate awaits the fetch, then lets the
 * client's own fetch record decide whether values are activated.
 */
#include "app/Managers/FirebaseRemoteConfigManager.h"

#include "app/Managers/FirebaseServices.h"
#include "app/Utilities/Utility.h"
#include "firebase/remoteconfig/RemoteConfigClient.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;
using firebase::remoteconfig::FetchFailureReason;
using firebase::remoteconfig::LastFetchStatus;

namespace {

// A backend time in the device's local date and time.
std::string LocalTime(std::int64_t milliseconds) {
    try {
        auto time = Utility::UnixTimeStampToDateTime(static_cast<double>(milliseconds));
        return time.ToLongDateString() + " " + time.ToLongTimeString();
    } catch (const std::out_of_range&) {
        // A time outside the convertible range is logged as plain milliseconds, so the exception
        // cannot end the routine before it reports ready.
        return std::to_string(milliseconds);
    }
}

} // namespace

void FirebaseRemoteConfigManager::Initialize() { StartRoutine(FetchAndActivate()); }

engine::Routine FirebaseRemoteConfigManager::FetchAndActivate() {
    auto& remoteConfig = FirebaseServices::RemoteConfig();
    auto fetch = remoteConfig.Fetch(0);
    auto fetched = co_await fetch;
    if (fetched.IsCanceled()) DebugLog("Fetch canceled.");
    else if (fetched.IsFaulted()) DebugLog("Fetch encountered an error.");
    else DebugLog("Fetch completed successfully!");

    // Read after the await so that it can reflect this fetch; the switch goes by this record, not
    // by the task's outcome logged above.
    const auto info = remoteConfig.Info();
    switch (info.Status) {
    case LastFetchStatus::Success: {
        auto activation = remoteConfig.Activate();
        // Awaited so that activation has ended before the manager reports ready.
        co_await activation;
        DebugLog("Remote data loaded and ready (last fetch time " + LocalTime(info.FetchTimeMs) + ").");
        break;
    }
    case LastFetchStatus::Failure:
        if (info.FailureReason == FetchFailureReason::Throttled) DebugLog("Fetch throttled until " + LocalTime(info.ThrottledEndTimeMs));
        else if (info.FailureReason == FetchFailureReason::Error) DebugLog("Fetch failed for unknown reason");
        break;
    case LastFetchStatus::Pending:
        DebugLog("Latest Fetch call still pending.");
        break;
    }
    // Each case leaves by break to get here; an early return would leave the manager unready.
    Singleton::Initialize();
}
