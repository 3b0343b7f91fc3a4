// Dates of the proleptic Gregorian calendar as days since 1970-01-01, for times in UTC that no host
// function may shift into local time.
#pragma once

#include <cstdint>

namespace quarvel {

// Days since 1970-01-01 of year `y`, month `m` (1-12), day `d`; negative before it.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d);
// The date of a day since 1970-01-01.
void CivilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d);

}  // namespace quarvel
