#pragma once
// What a synchronised collection (Database<T>) needs from the run: the root
// of the database tree, new record ids and the analytics "Error" event. By
// default the database, functions and analytics services of the run.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/Bases/DatabaseReference.h"
#include "app/Bases/RunService.h"

class ICollectionServices {
public:
    virtual ~ICollectionServices() = default;
    // The root of the tree; nothing before the database service has it.
    virtual std::optional<DatabaseReference> Root() = 0;
    // Asks for a new id of a record of that class; onIdGenerated gets the
    // reply body, unparsed (also of a failed request, which is logged).
    virtual void GenerateId(const std::string& className, std::function<void(const std::string&)> onIdGenerated) = 0;
    // The analytics event "Error" {collection: message}.
    virtual void LogErrorEvent(std::string_view collection, const std::string& message) = 0;

    static ICollectionServices& Default();
};
