#pragma once
// The three levels of regions the courier-cost service answers with:
// provinces, their cities, the cities' subdistricts. Built once (from the
// compiled-in rows or from a folder of CSV files) and read-only afterwards,
// so any thread may read it.

#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace backend::courier {

struct ProvinceRow {
    int id = 0;
    std::string name;
};

struct CityRow {
    int id = 0;
    int provinceId = 0;
    std::string province;
    std::string type; // "Kabupaten" or "Kota"
    std::string name;
    std::string postalCode;
};

struct SubdistrictRow {
    int id = 0;
    int provinceId = 0;
    std::string province;
    int cityId = 0;
    std::string city;
    std::string type;
    std::string name;
};

struct RegionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RegionTable {
public:
    RegionTable() = default;
    RegionTable(RegionTable&&) = default; // the look-ups point into nodes that moving keeps
    RegionTable& operator=(RegionTable&&) = default;
    RegionTable(const RegionTable&) = delete;
    RegionTable& operator=(const RegionTable&) = delete;

    // The compiled-in subset.
    static RegionTable BuiltIn();
    // province.csv, city.csv and subdistrict.csv of dir. Throws RegionError
    // naming the file and line of a row that cannot be read, a missing file,
    // or a city or subdistrict whose province or city is not in the tables.
    static RegionTable Load(const std::filesystem::path& dir);
    // From the texts of the three files (a header line each).
    static RegionTable FromText(std::string_view provinces, std::string_view cities, std::string_view subdistricts,
                                const std::string& origin = "built-in regions");

    const std::vector<ProvinceRow>& Provinces() const { return _provinces; }
    const std::vector<CityRow>& Cities() const { return _cities; }
    // In the order of the rows; empty for an unknown province or city.
    std::span<const CityRow> CitiesOf(int provinceId) const;
    std::span<const SubdistrictRow> SubdistrictsOf(int cityId) const;

    const ProvinceRow* FindProvince(int id) const;
    const CityRow* FindCity(int id) const;
    const SubdistrictRow* FindSubdistrict(int id) const;

    std::size_t SubdistrictCount() const { return _subdistrictCount; }

private:
    void Index(std::vector<SubdistrictRow> subdistricts, const std::string& origin);

    std::vector<ProvinceRow> _provinces;
    std::vector<CityRow> _cities; // in the order of the rows
    std::unordered_map<int, std::vector<CityRow>> _citiesOf;
    std::unordered_map<int, std::vector<SubdistrictRow>> _subdistrictsOf;
    std::unordered_map<int, const ProvinceRow*> _provinceById;
    std::unordered_map<int, const CityRow*> _cityById;
    std::unordered_map<int, const SubdistrictRow*> _subdistrictById;
    std::size_t _subdistrictCount = 0;
};

} // namespace backend::courier
