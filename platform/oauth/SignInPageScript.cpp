#include "platform/oauth/SignInPageScript.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <regex>

#include "platform/http/HttpClient.h"

namespace platform::oauth {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Unescape(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : kEntities) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), plain);
    }
    return text;
}

std::map<std::string, std::string> Attributes(const std::string& tag) {
    static const std::regex attribute(R"re(([A-Za-z_][-A-Za-z0-9_]*)\s*=\s*"([^"]*)")re");
    std::map<std::string, std::string> out;
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), attribute); it != std::sregex_iterator(); ++it)
        out[Lower((*it)[1])] = Unescape((*it)[2]);
    return out;
}

std::string Attribute(const std::map<std::string, std::string>& attributes, const char* name) {
    auto it = attributes.find(name);
    return it == attributes.end() ? std::string() : it->second;
}

struct PageForm {
    std::string Action;
    FormFields Fields;
    std::string AccountField;
    std::optional<std::pair<std::string, std::string>> Pressed; // the button's name and value
};

// The first form of the page, with the button whose text is `button`.
std::optional<PageForm> ReadForm(const std::string& page, const std::string& button, std::string& error) {
    const std::size_t open = page.find("<form");
    const std::size_t close = page.find("</form>", open);
    if (open == std::string::npos || close == std::string::npos) {
        error = "the page has no form";
        return std::nullopt;
    }
    const std::string form = page.substr(open, close - open);
    PageForm out;
    out.Action = Attribute(Attributes(form.substr(0, form.find('>'))), "action");
    static const std::regex input(R"(<input\b[^>]*>)");
    for (auto it = std::sregex_iterator(form.begin(), form.end(), input); it != std::sregex_iterator(); ++it) {
        auto attributes = Attributes(it->str());
        const std::string type = Lower(Attribute(attributes, "type"));
        const std::string name = Attribute(attributes, "name");
        if (name.empty()) continue;
        if (type == "hidden") out.Fields.emplace_back(name, Attribute(attributes, "value"));
        else if ((type.empty() || type == "text" || type == "email") && out.AccountField.empty()) out.AccountField = name;
    }
    static const std::regex pressable(R"(<button\b([^>]*)>([^<]*)</button>)");
    for (auto it = std::sregex_iterator(form.begin(), form.end(), pressable); it != std::sregex_iterator(); ++it) {
        if (Lower((*it)[2]) != Lower(button)) continue;
        auto attributes = Attributes((*it)[1]);
        out.Pressed = std::make_pair(Attribute(attributes, "name"), Attribute(attributes, "value"));
    }
    if (out.AccountField.empty()) error = "the form has no field for the account";
    else if (!out.Pressed) error = "the form has no button \"" + button + "\"";
    if (!error.empty()) return std::nullopt;
    return out;
}

// "/path" against "http://host:port/...": the page's own origin.
std::string Resolve(const std::string& base, const std::string& target) {
    if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) return target;
    const std::size_t scheme = base.find("://");
    const std::size_t pathStart = scheme == std::string::npos ? std::string::npos : base.find('/', scheme + 3);
    const std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    if (!target.empty() && target.front() == '/') return origin + target;
    return base.substr(0, base.rfind('/') + 1) + target;
}

std::optional<HttpResponse> Fetch(HttpRequest request, const std::function<void()>& runFrame, double timeoutSeconds) {
    HttpClient* http = HttpClient::Current();
    if (!http) return std::nullopt;
    std::optional<HttpResponse> reply;
    request.TimeoutSeconds = timeoutSeconds;
    request.FollowRedirects = true;
    http->Start(std::move(request), [&reply](const HttpResponse& r) { reply = r; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds + 5);
    while (!reply && std::chrono::steady_clock::now() < deadline) runFrame();
    return reply;
}

} // namespace

std::string AnswerSignInPage(const SignInPageAction& action, const std::function<void()>& runFrame, double timeoutSeconds) {
    if (action.Address.empty()) return "no address has been opened";
    auto page = Fetch(HttpRequest::Get(action.Address), runFrame, timeoutSeconds);
    if (!page) return "the sign-in page did not load";
    if (!page->IsSuccess())
        return "the sign-in page did not load: " + (page->NetworkFailed() ? page->Error : "HTTP " + std::to_string(page->Status));
    const std::size_t titleStart = page->Body.find("<title>");
    const std::size_t titleEnd = page->Body.find("</title>", titleStart);
    const std::string title = titleStart == std::string::npos || titleEnd == std::string::npos
                                  ? std::string()
                                  : page->Body.substr(titleStart + 7, titleEnd - titleStart - 7);
    if (Lower(title).find(Lower(action.Provider)) == std::string::npos)
        return "the last address opened is not a " + action.Provider + " sign-in page (its title is \"" + title + "\")";
    std::string error;
    auto form = ReadForm(page->Body, action.Button, error);
    if (!form) return error;
    FormFields fields = form->Fields;
    fields.emplace_back(form->AccountField, action.Account);
    if (!form->Pressed->first.empty()) fields.emplace_back(form->Pressed->first, form->Pressed->second);
    auto answer = Fetch(HttpRequest::PostForm(Resolve(action.Address, form->Action), fields), runFrame, timeoutSeconds);
    if (!answer) return "the form's answer did not arrive";
    if (answer->NetworkFailed()) return "the form's answer did not arrive: " + answer->Error;
    if (!answer->IsSuccess()) return "the form's answer was HTTP " + std::to_string(answer->Status) + ": " + answer->Body;
    // The provider's page again (an unknown account) is no answer to the app.
    if (answer->Body.find("<form") != std::string::npos) {
        const std::size_t notice = answer->Body.find("class=\"notice\">");
        return "the provider did not accept the account " + action.Account +
               (notice == std::string::npos ? std::string()
                                            : ": " + answer->Body.substr(notice + 15, answer->Body.find('<', notice + 15) - notice - 15));
    }
    return "";
}

} // namespace platform::oauth
