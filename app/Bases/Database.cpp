/*
 * Does the work of Database<T> that does not depend on the record type. A record type's class name
 * becomes the node its collection reads; after a load the number found in each id gives the order
 * of the list, and a marked record without such a number can be deleted from the node. Failures
 * are logged and, depending on their kind, also shown in a native message or sent as an error
 * event. The functions keep no state of their own: root, new ids and events come from the current
 * ICollectionServices.
 */
#include "app/Bases/Database.h"

#include <cxxabi.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/Bases/ICollectionServices.h"
#include "app/Bases/IScreenLog.h"
#include "app/Bases/NativeMessage.h"
#include "app/Utilities/Utility.h"
#include "engine/log/Debug.h"

using Dunmarel::Assets::Scripts::Utilities::Utility;

namespace {

constexpr const char* kErrorTitle = "Error Occurred";
constexpr const char* kErrorText =
    "There is an Exception, please contact our developer for further information, thank you\n-BRV Developer";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

ICollectionServices& Services() { return RunService<ICollectionServices>::Current(); }

void LogErrorEvent(std::string_view collection, const std::string& message) { Services().LogErrorEvent(collection, message); }

} // namespace

std::string RecordClassName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence the free below. On failure it returns
    // null: the raw type name is used instead, and freeing null does nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // The class's own name, without its namespaces.
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

bool IsValidRecordKey(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id) {
        // Where char is signed, the bytes of a non-ASCII UTF-8 letter are negative and would pass
        // for control characters without this cast.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return false;
        switch (c) {
        case '/': case '.': case '#': case '$': case '[': case ']':
            return false;
        default:
            break;
        }
    }
    return true;
}

SortKeyResult ComputeSortKey(std::string_view id) {
    std::size_t first = 0;
    while (first < id.size() && !IsDigit(id[first])) ++first;
    std::string_view text;
    // "A-10" gives 10, since the sign lies before the first digit. An id without digits leaves the
    // text empty and fails below.
    if (first > 0) {
        text = id.substr(first);
    } else {
        // Two skipped characters plus the sixteen of the number: a digit-first id of 17 characters
        // is refused, one of 18 is read.
        if (id.size() < 2 + 16) return {std::nullopt, "The id \"" + std::string(id) + "\" is too short to carry a sort key"};
        text = id.substr(2, 16);
    }
    // Blanks around the number are allowed, as number parsing of the device does.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    double key = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key, std::chars_format::general);
    // The whole text must be the number: "A10B" stops at the B and is refused. Infinity is refused
    // too, because SortByKey uses it to place records without a key last.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(key))
        return {std::nullopt, "The id \"" + std::string(id) + "\" carries no sort key: \"" + std::string(text) + "\" is not a number"};
    return {key, {}};
}

namespace database_detail {

void CollectionLog(std::string_view line) { ScreenLog(line); }

bool CollectionLogWanted() { return RunService<IScreenLog>::Current().WantsLines(); }

void CollectionError(std::string_view line) { engine::Debug::LogError(line); }

std::optional<DatabaseReference> CollectionReference(const std::string& className) {
    auto root = Services().Root();
    // Without a root the collection stays unbound: InitializeDatabase subscribes to nothing and
    // LoadDatabase ends as a failed read.
    if (!root) return std::nullopt;
    return root->Child(className);
}

// SortByKey calls this for each record without a key, so several such records in one load bring
// several message boxes.
void ReportSortKeyFailure(std::string_view collection, const std::string& error) {
    CollectionError(std::string(collection) + ": " + error);
    ShowNativeMessage(kErrorTitle, kErrorText, "OK");
    LogErrorEvent(collection, error);
}

void DeleteMarkedRecord(const DatabaseReference& node, std::string_view collection, const std::string& id) {
    if (!IsValidRecordKey(id)) {
        CollectionError(std::string(collection) + ": a record with the id \"" + id +
                        "\" names no single child; it is dropped from the list and left in the database");
        return;
    }
    // The removal ends after this call may have returned, so the callback owns copies of the name
    // and the id instead of the caller's view.
    const std::string name(collection);
    node.Child(id).RemoveValueAsync().ContinueWith([name, id](engine::Task<> removal) {
        if (!removal.IsFaulted()) return;
        const std::string message = removal.Exception()->Message();
        CollectionError(name + ": the record " + id + " could not be deleted: " + message);
        LogErrorEvent(name, message);
    });
}

void ReportInitialLoadFailure(std::string_view collection, std::string_view displayName, const std::string& error) {
    CollectionError(std::string(collection) + ": the first load failed (" + error + "); start-up goes on without " +
                    std::string(displayName));
    std::string what(displayName);
    // Capitalises the start of the sentence: "the catalogue" becomes "The catalogue could not be
    // loaded". The cast keeps toupper within its valid range.
    if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    ShowNativeMessage("Loading Failed", what + " could not be loaded (" + error + "). Please check your connection and open the app again.",
                      "OK");
}

void RequestId(const std::string& className, std::function<void(const std::string&)> onIdGenerated) {
    Services().GenerateId(className, std::move(onIdGenerated));
}

std::string FailedReadText(engine::TaskStatus status, const engine::AggregateFailure* failures) {
    // Answered before failures is looked at, so a cancelled read needs no failure object.
    if (status == engine::TaskStatus::Canceled) return "Cancelled";
    std::string text = Utility::GetErrorString(failures);
    return text.empty() ? std::string("Failure") : text;
}

} // namespace database_detail
