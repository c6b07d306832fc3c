#pragma once
// The compiled-in region rows, in the column form of the full tables' CSV
// files (a header line, then one row a line).

namespace backend::courier {

const char* BuiltInProvinceRows();
const char* BuiltInCityRows();
const char* BuiltInSubdistrictRows();

} // namespace backend::courier
