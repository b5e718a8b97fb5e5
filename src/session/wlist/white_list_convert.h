// Conversions between the public white-list records and the store's internal
// records. Pure functions on the caller's thread.
#pragma once

#include <vector>

#include "KxLPRSDK.h"
#include "session/wlist/time_texts.h"
#include "session/wlist/white_list_records.h"

namespace kxsdk {
namespace wlist {

// Public vehicle into values (one text per column); false for a null record.
bool vehicle_info_from_KX_LPR_WLIST_VEHICLE(data_info_t& info, const KX_LPR_WLIST_VEHICLE* v);
// values into a public vehicle (cleared first); false when "enable" is empty
// or reads as -1.
bool vehicle_info_to_KX_LPR_WLIST_VEHICLE(const data_info_t& info, KX_LPR_WLIST_VEHICLE* v);

void search_constraint_from_KX_LPR_WLIST_SEARCH_CONSTRAINT(search_constraint_t& out,
                                                           const KX_LPR_WLIST_SEARCH_CONSTRAINT* c);
void search_constraint_vec_from_array_KX_LPR_WLIST_SEARCH_CONSTRAINT(
    std::vector<search_constraint_t>& out, const KX_LPR_WLIST_SEARCH_CONSTRAINT* c, int count);
// A null record: direction 0, no column (the default order).
void sort_type_from_KX_LPR_WLIST_SORT_TYPE(sort_t& out, const KX_LPR_WLIST_SORT_TYPE* sort);
// A null record: type 1 (all rows); type 2 without a range is not valid.
void limit_from_KX_LPR_WLIST_LIMIT(limit_t& out, const KX_LPR_WLIST_LIMIT* limit);

// -1 in all six for a date-time that is not valid.
void DateTime_to_KX_TM(const DateTime& t, KX_TM* tm);
int DateTime_from_KX_TM(DateTime& t, const KX_TM* tm);  // 0 valid, -1 not
void Time_to_KX_TM_DAY(const Time& t, KX_TM_DAY* day);
void Time_from_KX_TM_DAY(Time& t, const KX_TM_DAY* day);
void TimePeriod_to_KX_TM_PERIOD(const TimePeriod& p, KX_TM_PERIOD* period);
void TimePeriod_from_KX_TM_PERIOD(TimePeriod& p, const KX_TM_PERIOD* period);

}  // namespace wlist
}  // namespace kxsdk
