#pragma once
// The client of the courier-cost web API: the provinces, the cities of a
// province and the subdistricts of a city that the address drop-downs offer,
// and the offers of one courier for a parcel from the shop's city (152) to
// one subdistrict. Requests run as routines of the service; every result
// reaches its callback on the main thread, also when the service failed: an
// empty, unreadable or refused reply gives a record with an empty results
// list, the reason in the log, and the busy overlay hidden again.
//
// When requests of one kind overlap, each caller still gets the list of its
// own request, but City and Subdistrict keep the list of the request started
// last: an answer that arrives after a newer request was started belongs to
// nobody else.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/Bases/Singleton.h"
#include "app/Records/City.h"
#include "app/Records/Cost.h"
#include "app/Records/Province.h"
#include "app/Records/Subdistrict.h"

class CourierManager : public Singleton<CourierManager> {
public:
    static constexpr std::string_view FullTypeName = "CourierManager";

    using OnGetProvince = std::function<void(const std::shared_ptr<::Province>&)>;
    using OnGetCity = std::function<void(const std::shared_ptr<::City>&)>;
    using OnGetSubdistrict = std::function<void(const std::shared_ptr<::Subdistrict>&)>;
    using OnGetCostCompleted = std::function<void(const std::shared_ptr<::Cost>&)>;
    using OnRequestCompleted = std::function<void(const std::string& body)>;
    using Query = std::map<std::string, std::string>;

    // Sent with every request in the header "key" (settings; never logged).
    std::string ApiKey;
    // The base address, without a trailing "/" (settings).
    std::string ApiLink;
    // Fetched once and kept; starts with an empty list.
    std::shared_ptr<::Province> Province = std::make_shared<::Province>();
    // The lists of the last GetCity and GetSubdistrict started (see above).
    std::shared_ptr<::City> City = std::make_shared<::City>();
    std::shared_ptr<::Subdistrict> Subdistrict = std::make_shared<::Subdistrict>();

    // Nothing to prepare: ready at once.
    void Initialize() override { Singleton::Initialize(); }

    // The cached provinces at once (before returning) when there is at least
    // one; otherwise asks, caches whatever comes (an empty list too) and calls back.
    void GetProvince(OnGetProvince onGetProvince);
    // With the busy overlay; the reply is logged.
    void GetCity(const std::string& provinceId, OnGetCity onGetCity);
    void GetSubdistrict(const std::string& cityId, OnGetSubdistrict onGetSubdistrict);
    // weight in whole kilograms; the courier code is sent unchanged.
    void GetCost(int subdistrictId, int weight, const std::string& courier, OnGetCostCompleted onGetCostCompleted);

    void ExecuteRequest(const std::string& request, std::optional<Query> query, OnRequestCompleted onRequestCompleted);
    // GET ApiLink/request[?k=v&...] (nothing escaped: the values are decimal ids).
    engine::Routine ExecuteRequestEnumerator(std::string request, std::optional<Query> query,
                                             OnRequestCompleted onRequestCompleted);
    // POST ApiLink/cost with the form origin=152, originType=city,
    // destination, destinationType=subdistrict, weight (kg × 1000), courier.
    engine::Routine ExecutePostRequestEnumerator(int subdistrictId, int weight, std::string courier,
                                                 OnRequestCompleted onRequestCompleted);

    // The address of a GET; exposed for the tests of its form.
    std::string RequestAddress(const std::string& request, const std::optional<Query>& query) const;

private:
    // The overlay stays while any request that showed it is still out.
    void ShowBusy();
    void HideBusy();
    // Reads a reply into a record; an unreadable or refused one gives an
    // empty record and a log line naming the request and the reason.
    template <class Record>
    std::shared_ptr<Record> ReadReply(const std::string& what, const std::string& body);

    int _busyRequests = 0;
    std::uint64_t _latestCity = 0;
    std::uint64_t _latestSubdistrict = 0;
};
