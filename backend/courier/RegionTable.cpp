#include "backend/courier/RegionTable.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "backend/courier/BuiltInRegions.h"

namespace backend::courier {
namespace {

// One CSV line into its fields: commas separate, a field in double quotes
// may hold commas and "" for a quote.
std::vector<std::string> SplitCsvLine(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

struct CsvReader {
    std::string_view text;
    std::string file;
    std::size_t lineNumber = 0;

    // The next line's fields; false at the end. Blank lines are skipped.
    bool Next(std::vector<std::string>& fields) {
        while (!text.empty()) {
            std::size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty()) continue;
            fields = SplitCsvLine(line);
            return true;
        }
        return false;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw RegionError(file + " line " + std::to_string(lineNumber) + ": " + what);
    }

    void ExpectHeader(const std::vector<std::string>& columns) {
        std::vector<std::string> fields;
        if (!Next(fields)) Fail("empty, expected the header line");
        if (fields != columns) Fail("unexpected header; expected the columns of the region tables");
    }

    void Row(std::size_t columns, const std::vector<std::string>& fields) const {
        if (fields.size() != columns)
            Fail("expected " + std::to_string(columns) + " fields, found " + std::to_string(fields.size()));
    }

    int Id(const std::string& field, const char* column) const {
        int value = 0;
        auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        if (ec != std::errc() || end != field.data() + field.size() || value <= 0)
            Fail(std::string(column) + " is not a positive number: \"" + field + "\"");
        return value;
    }
};

std::string ReadWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw RegionError("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

RegionTable RegionTable::BuiltIn() {
    return FromText(BuiltInProvinceRows(), BuiltInCityRows(), BuiltInSubdistrictRows());
}

RegionTable RegionTable::Load(const std::filesystem::path& dir) {
    const auto provinces = ReadWholeFile(dir / "province.csv");
    const auto cities = ReadWholeFile(dir / "city.csv");
    const auto subdistricts = ReadWholeFile(dir / "subdistrict.csv");
    return FromText(provinces, cities, subdistricts, dir.string());
}

RegionTable RegionTable::FromText(std::string_view provinces, std::string_view cities, std::string_view subdistricts,
                                  const std::string& origin) {
    RegionTable table;
    std::vector<std::string> f;

    CsvReader reader{provinces, origin + "/province.csv"};
    reader.ExpectHeader({"province_id", "province"});
    while (reader.Next(f)) {
        reader.Row(2, f);
        table._provinces.push_back({reader.Id(f[0], "province_id"), f[1]});
    }

    reader = CsvReader{cities, origin + "/city.csv"};
    reader.ExpectHeader({"city_id", "province_id", "province", "type", "city_name", "postal_code"});
    while (reader.Next(f)) {
        reader.Row(6, f);
        table._cities.push_back({reader.Id(f[0], "city_id"), reader.Id(f[1], "province_id"), f[2], f[3], f[4], f[5]});
    }

    std::vector<SubdistrictRow> subdistrictRows;
    reader = CsvReader{subdistricts, origin + "/subdistrict.csv"};
    reader.ExpectHeader({"subdistrict_id", "province_id", "province", "city_id", "city", "type", "subdistrict_name"});
    while (reader.Next(f)) {
        reader.Row(7, f);
        subdistrictRows.push_back({reader.Id(f[0], "subdistrict_id"), reader.Id(f[1], "province_id"), f[2],
                                   reader.Id(f[3], "city_id"), f[4], f[5], f[6]});
    }
    table.Index(std::move(subdistrictRows), origin);
    return table;
}

void RegionTable::Index(std::vector<SubdistrictRow> subdistricts, const std::string& origin) {
    for (const auto& province : _provinces)
        if (!_provinceById.emplace(province.id, &province).second)
            throw RegionError(origin + ": province " + std::to_string(province.id) + " appears twice");
    for (const auto& city : _cities) {
        if (!_provinceById.count(city.provinceId))
            throw RegionError(origin + ": city " + std::to_string(city.id) + " lies in an unknown province");
        _citiesOf[city.provinceId].push_back(city);
    }
    for (const auto& [provinceId, list] : _citiesOf)
        for (const auto& city : list)
            if (!_cityById.emplace(city.id, &city).second)
                throw RegionError(origin + ": city " + std::to_string(city.id) + " appears twice");
    for (auto& subdistrict : subdistricts) {
        if (!_cityById.count(subdistrict.cityId))
            throw RegionError(origin + ": subdistrict " + std::to_string(subdistrict.id) + " lies in an unknown city");
        _subdistrictsOf[subdistrict.cityId].push_back(std::move(subdistrict));
    }
    for (const auto& [cityId, list] : _subdistrictsOf)
        for (const auto& subdistrict : list)
            if (!_subdistrictById.emplace(subdistrict.id, &subdistrict).second)
                throw RegionError(origin + ": subdistrict " + std::to_string(subdistrict.id) + " appears twice");
    _subdistrictCount = _subdistrictById.size();
}

std::span<const CityRow> RegionTable::CitiesOf(int provinceId) const {
    auto it = _citiesOf.find(provinceId);
    return it == _citiesOf.end() ? std::span<const CityRow>() : std::span<const CityRow>(it->second);
}

std::span<const SubdistrictRow> RegionTable::SubdistrictsOf(int cityId) const {
    auto it = _subdistrictsOf.find(cityId);
    return it == _subdistrictsOf.end() ? std::span<const SubdistrictRow>() : std::span<const SubdistrictRow>(it->second);
}

const ProvinceRow* RegionTable::FindProvince(int id) const {
    auto it = _provinceById.find(id);
    return it == _provinceById.end() ? nullptr : it->second;
}

const CityRow* RegionTable::FindCity(int id) const {
    auto it = _cityById.find(id);
    return it == _cityById.end() ? nullptr : it->second;
}

const SubdistrictRow* RegionTable::FindSubdistrict(int id) const {
    auto it = _subdistrictById.find(id);
    return it == _subdistrictById.end() ? nullptr : it->second;
}

} // namespace backend::courier
