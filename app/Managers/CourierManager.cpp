#include "app/Managers/CourierManager.h"

#include "app/Managers/GuiManager.h"
#include "engine/json/Record.h"
#include "platform/http/HttpClient.h"

using Dunmarel::Assets::Scripts::Managers::GuiManager;

namespace {

constexpr const char* kOrigin = "152";

platform::HttpHeaders Headers(const std::string& apiKey) {
    return {{"key", apiKey}, {"content-type", "application/x-www-form-urlencoded"}};
}

// What a finished request handed back: its body, or the transport's failure.
platform::HttpResponse Outcome(const engine::Task<platform::HttpResponse>& done) {
    if (done.IsCompletedSuccessfully()) return done.Result();
    platform::HttpResponse failed;
    failed.Error = done.Exception() ? done.Exception()->Message() : std::string("request canceled");
    if (failed.Error.empty()) failed.Error = "request failed";
    return failed;
}

} // namespace

std::string CourierManager::RequestAddress(const std::string& request, const std::optional<Query>& query) const {
    std::string address = ApiLink + "/" + request;
    if (query && !query->empty()) {
        char separator = '?';
        for (const auto& [key, value] : *query) {
            address += separator + key + "=" + value;
            separator = '&';
        }
    }
    return address;
}

void CourierManager::ShowBusy() {
    if (_busyRequests++ == 0) GuiManager::ShowBusyPanel(true);
}

void CourierManager::HideBusy() {
    if (_busyRequests > 0 && --_busyRequests == 0) GuiManager::ShowBusyPanel(false);
}

template <class Record>
std::shared_ptr<Record> CourierManager::ReadReply(const std::string& what, const std::string& body) {
    if (engine::json::IsBlank(body)) {
        DebugLog("The " + what + " reply is empty");
        return std::make_shared<Record>();
    }
    try {
        const engine::json::Json parsed = engine::json::ParseText(body);
        // The service's own refusal: {"rajaongkir":{"status":{"code":400,"description":"..."}}}.
        if (parsed.is_object() && parsed.contains("rajaongkir") && parsed["rajaongkir"].is_object()) {
            const auto& envelope = parsed["rajaongkir"];
            if (envelope.contains("status") && envelope["status"].is_object()) {
                const auto& status = envelope["status"];
                const auto code = status.contains("code") ? status["code"] : engine::json::Json();
                if (!(code.is_number() && code.get<double>() == 200)) {
                    DebugLog("The " + what + " request was refused: " +
                             (status.contains("description") && status["description"].is_string()
                                  ? status["description"].get<std::string>()
                                  : code.dump()));
                    return std::make_shared<Record>();
                }
            }
        } else {
            DebugLog("The " + what + " reply is not a courier-cost reply");
        }
        auto record = engine::json::FromJsonText<Record>(body);
        return record ? record : std::make_shared<Record>();
    } catch (const engine::json::JsonError& e) {
        DebugLog("The " + what + " reply cannot be read: " + e.what());
        return std::make_shared<Record>();
    }
}

void CourierManager::GetProvince(OnGetProvince onGetProvince) {
    if (!Province->rajaongkir.results.empty()) {
        if (onGetProvince) onGetProvince(Province);
        return;
    }
    ExecuteRequest("province", std::nullopt, [this, onGetProvince = std::move(onGetProvince)](const std::string& body) {
        Province = ReadReply<::Province>("province", body);
        if (onGetProvince) onGetProvince(Province);
    });
}

void CourierManager::GetCity(const std::string& provinceId, OnGetCity onGetCity) {
    ShowBusy();
    const std::uint64_t number = ++_latestCity;
    StartRoutine(ExecuteRequestEnumerator(
        "city", Query{{"province", provinceId}}, [this, number, onGetCity = std::move(onGetCity)](const std::string& body) {
            DebugLog(body);
            auto city = ReadReply<::City>("city", body);
            if (number == _latestCity) City = city;
            HideBusy();
            if (onGetCity) onGetCity(city);
        }));
}

void CourierManager::GetSubdistrict(const std::string& cityId, OnGetSubdistrict onGetSubdistrict) {
    ShowBusy();
    const std::uint64_t number = ++_latestSubdistrict;
    StartRoutine(ExecuteRequestEnumerator(
        "subdistrict", Query{{"city", cityId}},
        [this, number, onGetSubdistrict = std::move(onGetSubdistrict)](const std::string& body) {
            DebugLog(body);
            auto subdistrict = ReadReply<::Subdistrict>("subdistrict", body);
            if (number == _latestSubdistrict) Subdistrict = subdistrict;
            HideBusy();
            if (onGetSubdistrict) onGetSubdistrict(subdistrict);
        }));
}

void CourierManager::GetCost(int subdistrictId, int weight, const std::string& courier,
                             OnGetCostCompleted onGetCostCompleted) {
    ShowBusy();
    StartRoutine(ExecutePostRequestEnumerator(
        subdistrictId, weight, courier, [this, onGetCostCompleted = std::move(onGetCostCompleted)](const std::string& body) {
            DebugLog(body);
            auto cost = ReadReply<::Cost>("cost", body);
            HideBusy();
            if (onGetCostCompleted) onGetCostCompleted(cost);
        }));
}

void CourierManager::ExecuteRequest(const std::string& request, std::optional<Query> query,
                                    OnRequestCompleted onRequestCompleted) {
    StartRoutine(ExecuteRequestEnumerator(request, std::move(query), std::move(onRequestCompleted)));
}

engine::Routine CourierManager::ExecuteRequestEnumerator(std::string request, std::optional<Query> query,
                                                         OnRequestCompleted onRequestCompleted) {
    platform::HttpRequest get = platform::HttpRequest::Get(RequestAddress(request, query));
    get.Headers = Headers(ApiKey);
    auto sent = platform::HttpClient::ForScene(GetScene()).Send(std::move(get));
    auto done = co_await sent;
    const platform::HttpResponse response = Outcome(done);
    if (response.NetworkFailed()) DebugLog("The " + request + " request failed: " + response.Error);
    else if (!response.IsSuccess()) DebugLog("The " + request + " request failed: HTTP " + std::to_string(response.Status));
    if (onRequestCompleted) onRequestCompleted(response.Body);
}

engine::Routine CourierManager::ExecutePostRequestEnumerator(int subdistrictId, int weight, std::string courier,
                                                             OnRequestCompleted onRequestCompleted) {
    platform::HttpRequest post;
    post.Method = platform::HttpMethod::Post;
    post.Url = ApiLink + "/cost";
    post.Body = platform::FormEncode({{"origin", kOrigin},
                                      {"originType", "city"},
                                      {"destination", std::to_string(subdistrictId)},
                                      {"destinationType", "subdistrict"},
                                      {"weight", std::to_string(static_cast<std::int64_t>(weight) * 1000)},
                                      {"courier", courier}});
    post.Headers = Headers(ApiKey);
    auto sent = platform::HttpClient::ForScene(GetScene()).Send(std::move(post));
    auto done = co_await sent;
    const platform::HttpResponse response = Outcome(done);
    if (response.NetworkFailed()) DebugLog("The cost request failed: " + response.Error);
    else if (!response.IsSuccess()) DebugLog("The cost request failed: HTTP " + std::to_string(response.Status));
    if (onRequestCompleted) onRequestCompleted(response.Body);
}
