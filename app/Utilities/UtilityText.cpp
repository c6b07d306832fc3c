// Random passwords, money, times, titles and error titles.

#include <cmath>
#include <ctime>
#include <stdexcept>

#include "app/Utilities/Base64.h"
#include "app/Utilities/Utility.h"
#include "firebase/FirebaseError.h"
#include "platform/host/Random.h"

namespace Dunmarel::Assets::Scripts::Utilities {

namespace {

// A fixed ASCII range, unlike std::islower, does not depend on the locale and accepts negative
// char values.
bool IsLowerCaseLetter(char c) { return c >= 'a' && c <= 'z'; }

} // namespace

// length counts random bytes, not characters: 12 bytes give 16 characters of Base64.
std::string Utility::GenerateRandomPW(std::size_t length) {
    Bytes bytes(length);
    if (auto drawn = platform::Random::Fill(bytes); !drawn.Ok()) throw std::runtime_error(drawn.Message);
    return ToBase64(bytes);
}

DateTime Utility::UnixTimeStampToDateTime(double unixTimeStamp) {
    // Years 1 to 9999 in milliseconds from 1970.
    constexpr double Earliest = -62'135'596'800'000.0;
    constexpr double Latest = 253'402'300'799'999.0;
    // NaN compares false with both limits, so it needs the isfinite test. The check also has to
    // precede llround, whose result is unspecified for values that do not fit.
    if (!std::isfinite(unixTimeStamp) || unixTimeStamp < Earliest || unixTimeStamp > Latest)
        throw std::out_of_range("the time stamp lies outside the years 1 to 9999");
    std::int64_t total = std::llround(unixTimeStamp);
    std::int64_t seconds = total / 1000;
    std::int64_t millisecond = total % 1000;
    // Integer division truncates toward zero, so times before 1970 leave a negative remainder. For
    // -1 the pair 0 s, -1 ms becomes -1 s, 999 ms.
    if (millisecond < 0) {
        millisecond += 1000;
        seconds -= 1;
    }
    std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&when, &local)) throw std::out_of_range("the time stamp has no local time");
    DateTime out;
    // tm_year counts from 1900 and tm_mon from 0.
    out.Year = local.tm_year + 1900;
    out.Month = local.tm_mon + 1;
    out.Day = local.tm_mday;
    out.Hour = local.tm_hour;
    out.Minute = local.tm_min;
    out.Second = local.tm_sec;
    out.Millisecond = static_cast<int>(millisecond);
    return out;
}

std::string Utility::ToCurrencyFormat(int value) {
    // Widened so that the amount of INT_MIN can be written without overflow.
    long long amount = value;
    bool negative = amount < 0;
    if (negative) amount = -amount;
    char reversed[32];
    int n = 0;
    int digits = 0;
    // Digits come out lowest first, with a dot before every further group of three: 150000 fills
    // the buffer with "000.051", which is then read backwards. The body runs once even for 0,
    // giving "Rp0".
    do {
        if (digits > 0 && digits % 3 == 0) reversed[n++] = '.';
        reversed[n++] = static_cast<char>('0' + amount % 10);
        amount /= 10;
        ++digits;
    } while (amount > 0);
    std::string out = negative ? "-Rp" : "Rp";
    while (n > 0) out += reversed[--n];
    return out;
}

// Each capital or digit starts its own word, so "UserID" becomes "User I D" and "-3" becomes "-
// 3".
std::string Utility::GetTitleString(std::string_view title) {
    std::string out;
    if (title.empty()) return out;
    // At most one space is added per character, so twice the size is enough.
    out.reserve(title.size() * 2);
    char first = title[0];
    out += IsLowerCaseLetter(first) ? static_cast<char>(first - 'a' + 'A') : first;
    for (std::size_t i = 1; i < title.size(); ++i) {
        char c = title[i];
        // Bytes of multi-byte UTF-8 characters stay in their word, so a
        // character is never split.
        bool continuesWord = IsLowerCaseLetter(c) || static_cast<unsigned char>(c) >= 0x80;
        if (!continuesWord) out += ' ';
        out += c;
    }
    return out;
}

std::string Utility::GetFailureTitle(const engine::Failure& failure) {
    // A message is already a sentence, so it is returned as it is; GetTitleString would put extra
    // spaces into it.
    if (!failure.Code) return failure.Message.empty() ? GetTitleString("Failure") : failure.Message;
    auto name = firebase::NameOfErrorCode(*failure.Code);
    return GetTitleString(name ? std::string(*name) : std::to_string(*failure.Code));
}

std::string Utility::GetErrorString(const engine::AggregateFailure* failures) {
    if (!failures) return {};
    // Flattening resolves nested aggregates first, so back() is a single failure rather than a
    // group.
    auto inner = failures->Flatten();
    if (inner.empty()) return {};
    return GetFailureTitle(inner.back());
}

// Being [[noreturn]], it lets ParseEnum end without a return value after the failed lookup.
void Utility::ThrowEnumParseError(std::string_view value, std::string_view typeName) {
    throw EnumParseError("\"" + std::string(value) + "\" names no value of " + std::string(typeName));
}

} // namespace Dunmarel::Assets::Scripts::Utilities
